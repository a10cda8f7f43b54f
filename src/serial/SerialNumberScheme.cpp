/*
 * Turns a scheme into the bytes, texts and names made from it, and reads and writes it as a job
 * section. fromJobSection() checks the fields one by one and ends with refusal(), which holds the
 * rules that span fields. toJobSection() writes the same fields back, and poolFileName() hashes
 * that section without its placeholder. bytesOf() relies on fits(), while textOf() does no check
 * of its own.
 */
#include "serial/SerialNumberScheme.h"

#include "firmware/HexImageCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <cctype>
#include <limits>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SerialNumberScheme", text);
}

// The whole flash of a Mega 2560: the application below the bootloader, then the bootloader.
constexpr quint64 flashSize = 0x40000;

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// The bytes spelled by `text`, or nothing for no digits or an odd count. Spaces are dropped
// wherever they stand, so "FF 0A", "FF0A" and "F F0A" all give FF 0A.
std::optional<QByteArray> hexBytes(const QString& text)
{
    const QString digits = text.simplified().remove(u' ');
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    for (const QChar c : digits) {
        // fromHex() skips characters that are not hex digits, so they are refused here; otherwise
        // a typing slip would change the bytes unnoticed.
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    return QByteArray::fromHex(digits.toLatin1());
}

// A whole number from JSON: a number without fraction, or nothing.
std::optional<quint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double outside quint64's range is
    // undefined. 1.5 fails the last test: it casts to 1, which is not 1.5.
    if (number < 0 || number > 9007199254740992.0 || number != double(quint64(number)))
        return std::nullopt;
    return quint64(number);
}

} // namespace

int SerialNumberScheme::byteCount() const
{
    // Prefix "VT-" and width 8 take 11 bytes. The prefix's characters count as one byte each
    // because refusal() admits printable ASCII alone.
    return format == Format::Uint32Le ? 4 : int(prefix.size()) + width;
}

bool SerialNumberScheme::fits(quint64 number) const
{
    if (format == Format::Uint32Le)
        return number <= std::numeric_limits<quint32>::max();
    // Width 3 takes 0 to 999; 1000 has four digits and does not fit.
    return width > 0 && QString::number(number).size() <= width;
}

QString SerialNumberScheme::textOf(quint64 number) const
{
    if (format == Format::Uint32Le)
        return QString::number(number);
    // Padding does not cut: 1000 at width 3 stays "1000", so bytesOf() asks fits() first.
    return prefix + QString::number(number).rightJustified(width, u'0');
}

QByteArray SerialNumberScheme::bytesOf(quint64 number) const
{
    if (!fits(number))
        return {};
    if (format == Format::Ascii)
        return textOf(number).toLatin1();
    QByteArray bytes(4, '\0');
    // 1042 is 0x412 and becomes 12 04 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((number >> (8 * i)) & 0xFF);
    return bytes;
}

QString SerialNumberScheme::addressText() const
{
    return QStringLiteral("0x") + QString::number(address, 16).toUpper();
}

std::optional<QString> SerialNumberScheme::refusal() const
{
    if (format == Format::Ascii) {
        if (width < 1 || quint64(width) > widestAscii)
            return tr("serialNumbers.width must be from 1 to %1 digits").arg(widestAscii);
        if (!isPrintableAscii(prefix))
            return tr("serialNumbers.prefix must be printable ASCII");
    }
    // One past the number's last byte, in 64 bits so an address near 4 GiB cannot wrap. Four bytes
    // at 0x3DFFC end at 0x3E000 and pass; at 0x3DFFD they reach into the bootloader.
    const quint64 end = quint64(address) + quint64(byteCount());
    if (address >= flashSize)
        return tr("The serial number's address %1 lies outside the Mega 2560's flash.").arg(addressText());
    if (end > HexImageCheck::bootloaderStart)
        return tr("The serial number's address %1 reaches into the bootloader (from 0x3E000).")
            .arg(addressText());
    if (!placeholder.isEmpty() && placeholder.size() != byteCount())
        return tr("serialNumbers.placeholder holds %1 bytes, but the number takes %2")
            .arg(placeholder.size())
            .arg(byteCount());
    // With a number file the range is unused and goes unchecked; the file's own numbers are not
    // looked at here.
    if (numberFile.isEmpty()) {
        if (first > last)
            return tr("serialNumbers.first (%1) is greater than serialNumbers.last (%2)")
                .arg(first)
                .arg(last);
        // Checking the last is enough: no number up to it is longer or larger.
        if (!fits(last))
            return format == Format::Ascii
                       ? tr("serialNumbers.last (%1) does not fit in %2 digits").arg(last).arg(width)
                       : tr("serialNumbers.last (%1) does not fit in 32 bits").arg(last);
    }
    return std::nullopt;
}

QString SerialNumberScheme::poolText() const
{
    return numberFile.isEmpty() ? tr("%1 to %2").arg(first).arg(last) : numberFile;
}

QString SerialNumberScheme::emptyPoolSentence() const
{
    return tr("No serial numbers are left in the pool %1.").arg(poolText());
}

QString SerialNumberScheme::poolFileName() const
{
    // Readable at a glance, and a digest of what makes the numbers, so a prefix's odd characters never
    // reach the name. The placeholder makes no number: a changed one keeps the pool.
    QJsonObject numbers = toJobSection();
    numbers.remove(u"placeholder"_qs);
    // The object keeps its keys sorted, so equal schemes give equal text and the same digest. A
    // change to what toJobSection() writes changes the name too, and an existing state file would
    // no longer be found under it.
    const QByteArray identity = QJsonDocument(numbers).toJson(QJsonDocument::Compact);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("serials-%1-%2-%3.json").arg(addressText(), formatName(format), digest);
}

QString SerialNumberScheme::formatName(Format format)
{
    return format == Format::Uint32Le ? QStringLiteral("uint32le") : QStringLiteral("ascii");
}

std::optional<SerialNumberScheme::Format> SerialNumberScheme::formatNamed(QStringView name)
{
    // Spelled exactly: "ASCII" or an empty text gives nothing.
    if (name == u"uint32le")
        return Format::Uint32Le;
    if (name == u"ascii")
        return Format::Ascii;
    return std::nullopt;
}

std::optional<quint32> SerialNumberScheme::parseAddress(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // Hexadecimal needs its 0x: "3D000" alone is read as decimal and gives nothing, while
    // "0x3E000" and "253952" are the same address.
    const qulonglong value = trimmed.startsWith(u"0x", Qt::CaseInsensitive)
                                 ? trimmed.mid(2).toULongLong(&ok, 16)
                                 : trimmed.toULongLong(&ok, 10);
    if (!ok || value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(value);
}

std::optional<QByteArray> SerialNumberScheme::parseBytes(const QString& text)
{
    return hexBytes(text);
}

// The first refusal found is returned. Unknown keys come first, so a misspelt field is named
// itself instead of showing up as a missing one.
std::variant<SerialNumberScheme, QString> SerialNumberScheme::fromJobSection(const QJsonObject& section)
{
    static const QStringList known{u"address"_qs, u"format"_qs, u"width"_qs,       u"prefix"_qs,
                                   u"first"_qs,   u"last"_qs,   u"placeholder"_qs, u"file"_qs};
    for (const QString& key : section.keys()) {
        if (!known.contains(key))
            return tr("serialNumbers.%1 is not a field of this section").arg(key);
    }
    SerialNumberScheme scheme;
    const QJsonValue address = section.value(u"address");
    if (address.isString()) {
        const std::optional<quint32> parsed = parseAddress(address.toString());
        if (!parsed)
            return tr("serialNumbers.address must be a number or a 0x text");
        scheme.address = *parsed;
    } else if (const std::optional<quint64> number = wholeNumber(address);
               number && *number <= std::numeric_limits<quint32>::max()) {
        scheme.address = quint32(*number);
    } else {
        return tr("serialNumbers.address must be a number or a 0x text");
    }
    const std::optional<Format> format = formatNamed(section.value(u"format").toString());
    if (!format)
        return tr("serialNumbers.format must be \"uint32le\" or \"ascii\"");
    scheme.format = *format;
    if (scheme.format == Format::Ascii) {
        const std::optional<quint64> width = wholeNumber(section.value(u"width"));
        if (!width || *width < 1 || *width > widestAscii)
            return tr("serialNumbers.width must be from 1 to %1 digits").arg(widestAscii);
        scheme.width = int(*width);
        if (section.contains(u"prefix")) {
            if (!section.value(u"prefix").isString())
                return tr("serialNumbers.prefix must be a text");
            scheme.prefix = section.value(u"prefix").toString();
        }
    } else if (section.contains(u"width") || section.contains(u"prefix")) {
        return tr("serialNumbers.%1 is only for the ascii format")
            .arg(section.contains(u"width") ? u"width"_qs : u"prefix"_qs);
    }
    if (section.contains(u"file")) {
        if (section.contains(u"first") || section.contains(u"last"))
            return tr("serialNumbers.file takes the place of serialNumbers.first and serialNumbers.last");
        scheme.numberFile = section.value(u"file").toString();
        if (scheme.numberFile.isEmpty())
            return tr("serialNumbers.file must name a file");
    } else {
        // Each key is paired with the field it fills; a missing key is refused like a text, since
        // wholeNumber() takes JSON numbers alone.
        for (const auto& [key, target] :
             {std::pair{u"first"_qs, &scheme.first}, std::pair{u"last"_qs, &scheme.last}}) {
            const std::optional<quint64> number = wholeNumber(section.value(key));
            if (!number)
                return tr("serialNumbers.%1 must be a whole number, 0 or more").arg(key);
            *target = *number;
        }
    }
    // An empty text is refused by hexBytes(): a scheme without a placeholder leaves the field out.
    if (section.contains(u"placeholder")) {
        const std::optional<QByteArray> bytes = hexBytes(section.value(u"placeholder").toString());
        if (!bytes)
            return tr("serialNumbers.placeholder must be hexadecimal bytes");
        scheme.placeholder = *bytes;
    }
    // Comes last because it compares fields with each other, such as the placeholder's length with
    // the width and prefix.
    if (const std::optional<QString> refused = scheme.refusal())
        return *refused;
    return scheme;
}

QJsonObject SerialNumberScheme::toJobSection() const
{
    QJsonObject section{{u"address"_qs, addressText()}, {u"format"_qs, formatName(format)}};
    if (format == Format::Ascii) {
        section.insert(u"width"_qs, width);
        if (!prefix.isEmpty())
            section.insert(u"prefix"_qs, prefix);
    }
    if (numberFile.isEmpty()) {
        // A number that passes refusal() is exact as a double: 15 digits and 32 bits both stay
        // below 2^53.
        section.insert(u"first"_qs, double(first));
        section.insert(u"last"_qs, double(last));
    } else {
        section.insert(u"file"_qs, numberFile);
    }
    if (!placeholder.isEmpty())
        section.insert(u"placeholder"_qs, QString::fromLatin1(placeholder.toHex().toUpper()));
    return section;
}
