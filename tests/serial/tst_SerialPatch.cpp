/*
 * Puts a serial number into Intel HEX images and compares the resulting flash contents, byte for
 * byte, with what the board must hold. Images are described as maps from address to byte; helpers
 * turn such a map into HEX text and HEX text back into a map, and small builders make programs,
 * placeholders and schemes to combine. Each row goes through one path: encode, patch, then either
 * match the refusal sentence or decode the patched copy and compare maps. Because maps are
 * compared and not text, the patch may split its records as it likes.
 */
#include "firmware/HexImageCheck.h"
#include "serial/SerialPatch.h"

#include <QCryptographicHash>
#include <QMap>
#include <QTest>

namespace {

using Bytes = QMap<quint32, quint8>;

// The reference: an image as records of at most 32 bytes, with a type 02 segment record where needed,
// written and read here with nothing of the code under test.
QByteArray record(quint8 type, quint16 offset, const QByteArray& data)
{
    // The order is fixed by the format: byte count, offset high byte first, type, data. The count
    // is a single byte, so data must not exceed 255 bytes; the callers here pass 32 at most.
    QByteArray body;
    body.append(char(data.size()))
        .append(char(offset >> 8))
        .append(char(offset))
        .append(char(type))
        .append(data);
    // Each char is widened as unsigned, because a signed char of 0x80 or more would otherwise
    // lower the sum.
    int sum = 0;
    for (const char c : body)
        sum += quint8(c);
    // The checksum brings the sum of all bytes to a multiple of 256. For the segment record 02
    // 0000 02 3000 the sum is 52, so the checksum is 204, or CC. The outer remainder turns 256
    // into 0 when the sum is already a multiple.
    body.append(char((256 - sum % 256) % 256));
    return ':' + body.toHex().toUpper() + "\r\n";
}

// Relies on QMap running through its keys in ascending order, so neighbouring addresses can be
// gathered into one record as they come.
QByteArray imageOf(const Bytes& bytes)
{
    QByteArray hex;
    // No real segment equals -1, so a segment record is written before the first data even when
    // that lies in segment 0.
    qint64 segment = -1;
    for (auto at = bytes.cbegin(); at != bytes.cend();) {
        const quint32 start = at.key();
        QByteArray data;
        // A record ends at a gap, at 32 bytes or at a 64 KiB boundary, since its offset has only
        // 16 bits. The 300-byte program becomes nine records of 32 and one of 12; 40 bytes from
        // 0x1FFF0 split into 16 and 24 at 0x20000.
        while (at != bytes.cend() && at.key() == start + quint32(data.size()) && data.size() < 32 &&
               (at.key() & 0xF0000) == (start & 0xF0000)) {
            data.append(char(at.value()));
            ++at;
        }
        if (qint64(start & 0xF0000) != segment) {
            segment = start & 0xF0000;
            // The segment value is the address divided by 16: 0x30000 gives 3000. Padding to four
            // digits matters for segment 0, where a lone "0" would decode to one byte instead of
            // two.
            hex += record(
                0x02, 0,
                QByteArray::fromHex(QByteArray::number(quint32(segment >> 4), 16).rightJustified(4, '0')));
        }
        hex += record(0x00, quint16(start - quint32(segment)), data);
    }
    return hex + ":00000001FF\r\n";
}

// Understands both ways of giving the upper address bits, type 02 and type 04, so the patched copy
// may use either. Checksums are not looked at here; the test has HexImageCheck go over the copy
// before decoding it.
Bytes bytesOf(const QByteArray& hex)
{
    Bytes bytes;
    quint32 base = 0;
    for (const QByteArray& line : hex.split('\n')) {
        const QByteArray record = QByteArray::fromHex(line.trimmed().mid(1));
        // Count, two offset bytes, type and checksum make five bytes at least. The empty piece
        // after the last line break falls out here.
        if (record.size() < 5)
            continue;
        const quint32 offset = quint8(record[1]) << 8 | quint8(record[2]);
        if (record[3] == 0x00) {
            // Bounded by the record's own count, which keeps the checksum byte from being taken as
            // data.
            for (int i = 0; i < quint8(record[0]); ++i)
                bytes[base + offset + quint32(i)] = quint8(record[4 + i]);
        } else if (record[3] == 0x02) {
            // Type 02 holds the base divided by 16, type 04 its upper 16 bits: 0x3000 shifted by 4
            // and 0x0003 shifted by 16 both give 0x30000. The base holds for the data records that
            // follow until another one replaces it.
            base = (quint32(quint8(record[4])) << 8 | quint8(record[5])) << 4;
        } else if (record[3] == 0x04) {
            base = (quint32(quint8(record[4])) << 8 | quint8(record[5])) << 16;
        }
    }
    return bytes;
}

// Values count up from the seed and wrap at 256: with 0x11, the byte at index 239 is 0. Differing
// neighbours make a shifted or overwritten byte show.
Bytes program(quint32 from, int count, quint8 seed = 0x11)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes[from + quint32(i)] = quint8(seed + i);
    return bytes;
}

// The first map is taken by value and so can be changed freely; where both have an address, the
// second one's byte wins.
Bytes joined(Bytes one, const Bytes& other)
{
    for (auto at = other.cbegin(); at != other.cend(); ++at)
        one[at.key()] = at.value();
    return one;
}

// The range spans nearly all of 32 bits, so the rows can pick numbers up to 0xFFFFFFFF. The format
// stays at its default, which the rows expect to be uint32le.
SerialNumberScheme uint32Scheme(quint32 address)
{
    SerialNumberScheme scheme;
    scheme.address = address;
    scheme.first = 1;
    scheme.last = 0xFFFFFFFF;
    return scheme;
}

// The upper bound drops to 99999999 because only eight digits are written. With the prefix the
// number takes 11 bytes, the size the rows' placeholders must have.
SerialNumberScheme asciiScheme(quint32 address, const QByteArray& placeholder = {})
{
    SerialNumberScheme scheme = uint32Scheme(address);
    scheme.format = SerialNumberScheme::Format::Ascii;
    scheme.width = 8;
    scheme.prefix = u"VT-"_qs;
    scheme.last = 99999999;
    scheme.placeholder = placeholder;
    return scheme;
}

Bytes at(quint32 address, const QByteArray& data)
{
    Bytes bytes;
    for (int i = 0; i < data.size(); ++i)
        bytes[address + quint32(i)] = quint8(data[i]);
    return bytes;
}

} // namespace

// Table columns carry their values in a QVariant, which needs the type's metatype; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(SerialNumberScheme)

class TestSerialPatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void patches_data()
    {
        QTest::addColumn<Bytes>("image");
        QTest::addColumn<SerialNumberScheme>("scheme");
        QTest::addColumn<quint64>("number");
        // The flash as the board must hold it, or the refusal.
        QTest::addColumn<Bytes>("expected");
        // A filled refusal sends the row down the refusing path, where the empty map given as
        // expected is not looked at.
        QTest::addColumn<QString>("refusal");

        const Bytes code = program(0, 300);
        QTest::newRow("uint32le on empty flash")
            << code << uint32Scheme(0x3D000) << quint64(0x12345678)
            << joined(code, at(0x3D000, QByteArray::fromHex("78563412"))) << QString();
        // The program fills 0 to 299, so address 300 touches it without overlapping: the nearest
        // place that must still be allowed.
        QTest::newRow("uint32le right after the code")
            << code << uint32Scheme(300) << quint64(1000)
            << joined(code, at(300, QByteArray::fromHex("e8030000"))) << QString();
        // Four bytes from 0x3DFFC end at 0x3DFFF, the last byte below the bootloader.
        QTest::newRow("uint32le just below the bootloader")
            << code << uint32Scheme(0x3DFFC) << quint64(7)
            << joined(code, at(0x3DFFC, QByteArray::fromHex("07000000"))) << QString();
        QTest::newRow("ascii on empty flash") << code << asciiScheme(0x3D000) << quint64(42)
                                              << joined(code, at(0x3D000, "VT-00000042")) << QString();
        const Bytes withPlaceholder = joined(code, at(0x2000, QByteArray(11, char(0xFF))));
        // The expected flash is built from the bare program, so not one of the eleven FF bytes may
        // remain in the copy. Image data at the address is allowed here only because it equals the
        // placeholder.
        QTest::newRow("ascii on its placeholder")
            << withPlaceholder << asciiScheme(0x2000, QByteArray(11, char(0xFF))) << quint64(99999999)
            << joined(code, at(0x2000, "VT-99999999")) << QString();
        // Ten FF bytes and an x: a single differing byte, the last one, is enough to refuse.
        QTest::newRow("placeholder bytes differ")
            << joined(code, at(0x2000, QByteArray(10, char(0xFF)) + 'x'))
            << asciiScheme(0x2000, QByteArray(11, char(0xFF))) << quint64(1) << Bytes()
            << "The image does not hold the placeholder FFFFFFFFFFFFFFFFFFFFFF at the serial number's "
               "address 0x2000.";
        QTest::newRow("over the image's data")
            << code << uint32Scheme(0x100) << quint64(1) << Bytes()
            << "The serial number's address 0x100 lies in the image's data.";
        // Bytes 0x2FFD to 0x3000 are needed and only the last one meets the image's data, so the
        // whole span has to be tested.
        QTest::newRow("last byte on the image's first")
            << joined(code, program(0x3000, 16)) << uint32Scheme(0x2FFD) << quint64(1) << Bytes()
            << "The serial number's address 0x2FFD lies in the image's data.";
        QTest::newRow("in the bootloader")
            << code << uint32Scheme(0x3E000) << quint64(1) << Bytes()
            << "The serial number's address 0x3E000 reaches into the bootloader (from 0x3E000).";
        // Eleven bytes from 0x3DFF8 reach 0x3E002: eight fit below the bootloader and three do
        // not.
        QTest::newRow("across the bootloader's start")
            << code << asciiScheme(0x3DFF8) << quint64(1) << Bytes()
            << "The serial number's address 0x3DFF8 reaches into the bootloader (from 0x3E000).";
        QTest::newRow("outside the flash")
            << code << uint32Scheme(0x50000) << quint64(1) << Bytes()
            << "The serial number's address 0x50000 lies outside the Mega 2560's flash.";
        // The data crosses 0x20000, so the image needs more than one segment and the number lands
        // in the upper one. The number is four FF bytes, the same as erased flash, yet the
        // addresses must be present in the copy, because a missing key makes the maps differ.
        QTest::newRow("image above 64 KiB")
            << joined(code, program(0x1FFF0, 40)) << uint32Scheme(0x2FFF0) << quint64(0xFFFFFFFF)
            << joined(joined(code, program(0x1FFF0, 40)), at(0x2FFF0, QByteArray(4, char(0xFF))))
            << QString();
    }
    void patches()
    {
        QFETCH(Bytes, image);
        QFETCH(SerialNumberScheme, scheme);
        QFETCH(quint64, number);
        QFETCH(Bytes, expected);
        QFETCH(QString, refusal);
        const QByteArray original = imageOf(image);
        // Confirms that the image made here is acceptable by itself, so a refusal further down
        // comes from the patch and not from a badly built input.
        QVERIFY(HexImageCheck::check(original).isAccepted());
        const auto patched = SerialPatch::apply(original, scheme, number);
        if (!refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(patched));
            QCOMPARE(std::get<QString>(patched), refusal);
            // The check that takes no number must give the very sentence apply gives, so a scheme
            // can be turned down before any number is taken.
            QCOMPARE(SerialPatch::refusal(original, scheme), std::optional(refusal));
            return;
        }
        QVERIFY2(std::holds_alternative<SerialPatch::Patched>(patched),
                 qPrintable(std::get_if<QString>(&patched) ? *std::get_if<QString>(&patched) : QString()));
        const SerialPatch::Patched& copy = std::get<SerialPatch::Patched>(patched);
        // Comparing the refusal text, instead of asking only whether the copy is accepted, prints
        // the reason when it is not. This covers the checksums that bytesOf skips.
        QCOMPARE(HexImageCheck::check(copy.hex).refusal, QString());
        QCOMPARE(bytesOf(copy.hex), expected);
        // The digest covers the HEX text exactly as returned, line ends included, and is written
        // in lower-case hex.
        QCOMPARE(copy.sha256,
                 QString::fromLatin1(QCryptographicHash::hash(copy.hex, QCryptographicHash::Sha256).toHex()));
    }
};

QTEST_GUILESS_MAIN(TestSerialPatch)
#include "tst_SerialPatch.moc"
