/*
 * Writes a serial number into a copy of an Intel HEX image. dataOf() reads the text into a map of
 * bytes by address, refusalIn() checks that the number's place is free or holds the placeholder,
 * and hexOf() writes the changed map out as fresh records. refusal() does the first two steps
 * alone, so a caller can ask before it takes a number; apply() repeats them and does not rely on
 * refusal() having been called.
 */
#include "serial/SerialPatch.h"

#include "firmware/HexImageCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <map>
#include <optional>

namespace SerialPatch {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SerialPatch", text);
}

// The image's data bytes by address; a map, because an image fills a fraction of the flash.
using Flash = std::map<quint32, quint8>;

// The data of an accepted image (HexImageCheck's rules); nothing when it is not one.
std::optional<Flash> dataOf(QByteArrayView hex)
{
    Flash flash;
    quint32 base = 0;
    for (QByteArrayView rest = hex; !rest.isEmpty();) {
        qsizetype end = rest.indexOf('\n');
        QByteArrayView line = rest.first(end < 0 ? rest.size() : end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(':'))
            return std::nullopt;
        const QByteArray record = QByteArray::fromHex(line.sliced(1).toByteArray());
        // Length byte, two address bytes, type and checksum make 5; a record with 16 data bytes is
        // 21 long.
        if (record.size() < 5 || record.size() != quint8(record[0]) + 5)
            return std::nullopt;
        const auto byteAt = [&record](qsizetype i) { return quint8(record[i]); };
        const quint32 offset = quint32(byteAt(1) << 8 | byteAt(2));
        switch (byteAt(3)) {
        case 0x00:
            for (int i = 0; i < byteAt(0); ++i)
                flash[base + offset + quint32(i)] = byteAt(4 + i);
            break;
        case 0x01:
            // Reaching the end record is the one way to succeed: text that runs out without it
            // gives nothing, and lines after it are not read.
            return flash;
        case 0x02:
            // A segment counts in steps of 16 bytes: 0x1000 gives 0x10000.
            base = quint32(byteAt(4) << 8 | byteAt(5)) << 4;
            break;
        case 0x04:
            // The upper half of the address: 0x0003 gives 0x30000.
            base = quint32(byteAt(4) << 8 | byteAt(5)) << 16;
            break;
        // Other types, such as start addresses, are passed over and so do not reach the copy.
        default:
            break;
        }
    }
    return std::nullopt;
}

QByteArray recordLine(quint8 type, quint16 offset, QByteArrayView data)
{
    QByteArray record;
    record.append(char(data.size()));
    record.append(char(offset >> 8));
    record.append(char(offset & 0xFF));
    record.append(char(type));
    record.append(data.data(), data.size());
    quint8 sum = 0;
    for (const char byte : record)
        sum += quint8(byte);
    // Makes the record's bytes add up to 0 modulo 256: 02 00 00 04 00 03 sum to 9, so the checksum
    // is F7.
    record.append(char(quint8(-sum)));
    return ':' + record.toHex().toUpper() + "\n";
}

QByteArray hexOf(const Flash& flash)
{
    QByteArray hex;
    std::optional<quint16> upper;
    auto at = flash.cbegin();
    while (at != flash.cend()) {
        // A run of consecutive bytes, at most 16, never across a 64 KiB boundary.
        const quint32 start = at->first;
        QByteArray data;
        while (at != flash.cend() && at->first == start + quint32(data.size()) && data.size() < 16 &&
               (at->first >> 16) == (start >> 16)) {
            data.append(char(at->second));
            ++at;
        }
        // `upper` starts empty, so the first run gets an address record even at 0; after that one
        // is written when the upper half changes.
        if (upper != quint16(start >> 16)) {
            upper = quint16(start >> 16);
            const char bytes[2] = {char(*upper >> 8), char(*upper & 0xFF)};
            hex += recordLine(0x04, 0, QByteArrayView(bytes, 2));
        }
        hex += recordLine(0x00, quint16(start & 0xFFFF), data);
    }
    hex += recordLine(0x01, 0, {});
    return hex;
}

std::optional<QString> refusalIn(const Flash& flash, const SerialNumberScheme& scheme)
{
    // Comes first because the code below relies on it: the place ends within the flash, and a
    // placeholder is exactly `count` bytes long.
    if (const std::optional<QString> refused = scheme.refusal())
        return refused;
    const quint32 count = quint32(scheme.byteCount());
    // The first data byte at or after the address decides: for four bytes at 0x3D000, one at
    // 0x3D004 leaves the place free, one at 0x3D003 does not.
    const auto first = flash.lower_bound(scheme.address);
    const bool empty = first == flash.cend() || first->first >= scheme.address + count;
    // An empty place is accepted even when the scheme names a placeholder.
    if (empty)
        return std::nullopt;
    if (!scheme.placeholder.isEmpty()) {
        bool holdsPlaceholder = true;
        for (quint32 i = 0; i < count && holdsPlaceholder; ++i) {
            const auto byte = flash.find(scheme.address + i);
            holdsPlaceholder = byte != flash.cend() && byte->second == quint8(scheme.placeholder[i]);
        }
        if (holdsPlaceholder)
            return std::nullopt;
        return tr("The image does not hold the placeholder %1 at the serial number's address %2.")
            .arg(QString::fromLatin1(scheme.placeholder.toHex().toUpper()), scheme.addressText());
    }
    return tr("The serial number's address %1 lies in the image's data.").arg(scheme.addressText());
}

} // namespace

std::optional<QString> refusal(QByteArrayView hex, const SerialNumberScheme& scheme)
{
    const std::optional<Flash> flash = dataOf(hex);
    if (!flash)
        return tr("The image is not Intel HEX, so no serial number can be written into it.");
    return refusalIn(*flash, scheme);
}

std::variant<Patched, QString> apply(QByteArrayView hex, const SerialNumberScheme& scheme, quint64 number)
{
    std::optional<Flash> flash = dataOf(hex);
    if (!flash)
        return tr("The image is not Intel HEX, so no serial number can be written into it.");
    if (const std::optional<QString> refused = refusalIn(*flash, scheme))
        return *refused;
    const QByteArray bytes = scheme.bytesOf(number);
    // refusal() does not look at the numbers in a number file, so one too long for the width is
    // caught here.
    if (bytes.isEmpty())
        return tr("The serial number %1 does not fit its format.").arg(number);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        (*flash)[scheme.address + quint32(i)] = quint8(bytes[i]);
    Patched patched;
    patched.hex = hexOf(*flash);
    patched.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(patched.hex, QCryptographicHash::Sha256).toHex());
    return patched;
}

} // namespace SerialPatch
