#include "FuzzCheck.h"
#include "firmware/HexImageCheck.h"
#include "serial/SerialPatch.h"

#include <QByteArray>
#include <QMap>

namespace {

using Bytes = QMap<quint64, quint8>;

// The reference: an accepted image's data by address, later records over earlier ones, read here with
// nothing of the code under test.
Bytes dataOf(const QByteArray& hex)
{
    Bytes bytes;
    quint64 base = 0;
    for (const QByteArray& line : hex.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith(':'))
            continue;
        const QByteArray record = QByteArray::fromHex(trimmed.mid(1));
        const int type = quint8(record[3]);
        const quint64 offset = quint64(quint8(record[1])) << 8 | quint8(record[2]);
        if (type == 0x00) {
            for (int i = 0; i < quint8(record[0]); ++i)
                bytes[base + offset + quint64(i)] = quint8(record[4 + i]);
        } else if (type == 0x02 || type == 0x04) {
            const quint64 value = quint64(quint8(record[4])) << 8 | quint8(record[5]);
            base = type == 0x02 ? value << 4 : value << 16;
        } else if (type == 0x01) {
            break;
        }
    }
    return bytes;
}

} // namespace

// Four bytes choose the scheme and the number, the rest is the image. An image the check accepts is either
// refused for a reason the reference confirms (the place is outside the application flash, or holds data
// that is not the placeholder), or patched: the copy is accepted too and holds the image's data with the
// number's bytes at the address, and nothing else changed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray image(reinterpret_cast<const char*>(data) + 4, qsizetype(size - 4));
    if (!HexImageCheck::check(image).isAccepted())
        return 0;
    SerialNumberScheme scheme;
    // Addresses near the image's start, near the bootloader and past the flash are all reached.
    const quint32 choice = quint32(data[0]) << 8 | data[1];
    scheme.address = (data[2] & 0x80) ? 0x3E000 - 0x80 + (choice & 0xFF) : choice & 0x3FF;
    if (data[2] & 0x40)
        scheme.address += 0x40000;
    scheme.format =
        (data[2] & 0x01) ? SerialNumberScheme::Format::Ascii : SerialNumberScheme::Format::Uint32Le;
    scheme.width = 1 + (data[3] & 0x07);
    scheme.prefix = (data[2] & 0x02) ? QStringLiteral("N-") : QString();
    scheme.first = 0;
    scheme.last = scheme.format == SerialNumberScheme::Format::Ascii ? 9 : 0xFFFFFFFF;
    const quint64 number =
        scheme.format == SerialNumberScheme::Format::Ascii ? data[3] % 10 : quint64(data[3]) * 0x01010101;
    const Bytes before = dataOf(image);
    const int count = scheme.byteCount();
    if (data[2] & 0x04) {
        // The placeholder is whatever the image holds there (0xFF where it holds nothing).
        for (int i = 0; i < count; ++i)
            scheme.placeholder.append(char(before.value(scheme.address + quint64(i), 0xFF)));
    }

    bool holdsData = false;
    bool holdsPlaceholder = !scheme.placeholder.isEmpty();
    for (int i = 0; i < count; ++i) {
        const auto at = before.constFind(scheme.address + quint64(i));
        holdsData = holdsData || at != before.cend();
        holdsPlaceholder =
            holdsPlaceholder && at != before.cend() && at.value() == quint8(scheme.placeholder[i]);
    }
    const bool outside = quint64(scheme.address) + quint64(count) > HexImageCheck::bootloaderStart;
    const bool allowed = !outside && (!holdsData || holdsPlaceholder);

    const auto patched = SerialPatch::apply(image, scheme, number);
    FUZZ_CHECK(std::holds_alternative<SerialPatch::Patched>(patched) == allowed);
    if (!allowed) {
        const QString& refusal = std::get<QString>(patched);
        FUZZ_CHECK(refusal.contains(scheme.addressText()));
        return 0;
    }
    const QByteArray& copy = std::get<SerialPatch::Patched>(patched).hex;
    FUZZ_CHECK(HexImageCheck::check(copy).isAccepted());
    Bytes expected = before;
    const QByteArray numberBytes = scheme.bytesOf(number);
    FUZZ_CHECK(numberBytes.size() == count);
    for (int i = 0; i < count; ++i)
        expected[scheme.address + quint64(i)] = quint8(numberBytes[i]);
    FUZZ_CHECK(dataOf(copy) == expected);
    return 0;
}
