/*
 * Feeds handwritten Intel HEX text to HexImageCheck::check() and compares the report: why an image
 * is refused, what it is warned about, its size and its digest. A refusal and a warning are
 * independent, and the refusal alone decides whether the image is accepted. The rows are put
 * together from a few shared records, each ending in a line break, so the line numbers in the
 * expected texts follow from the order of concatenation.
 */
#include "firmware/HexImageCheck.h"

#include <QTest>

namespace {

// Records written out by hand (checksums included) so the test does not share the code's arithmetic.
const QByteArray first16 = ":100000000C9434000C9446000C9446000C9446006A\n";
// A record's bytes, checksum included, add up to 0 modulo 256. Here 0C + 10 + 3 * (0C + 94 + 46)
// is 0x2CE, and CE + 32 is 0x100. A changed byte needs a new checksum, or a row fails for the
// wrong reason.
const QByteArray next12 = ":0C0010000C9446000C9446000C94460032\n";
const QByteArray endOfFile = ":00000001FF\n";
const QByteArray goodImage = first16 + next12 + endOfFile;
// Base 0x30000 through an extended linear address record; base 0x3E000 through a segment record.
const QByteArray linearBase3 = ":020000040003F7\n";
// A linear record gives the upper 16 address bits, so 0003 becomes 0x30000. A segment record gives
// a paragraph number that is multiplied by 16, so 3E00 becomes 0x3E000.
const QByteArray segmentBase3E000 = ":020000023E00BE\n";

} // namespace

class HexImageCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("warning");

        QTest::newRow("good image") << goodImage << QString() << QString();
        QTest::newRow("CRLF line ends, lower-case digits, a trailing blank line")
            << QByteArray(":100000000c9434000c9446000c9446000c9446006a\r\n"
                          ":0C0010000C9446000C9446000C94460032\r\n:00000001FF\r\n\r\n")
            << QString() << QString();
        QTest::newRow("no line break after the last record")
            << first16 + ":00000001FF" << QString() << QString();
        // Record types 05 and 03 carry a start address and no image data, so they must neither be
        // refused as unknown nor count towards the image.
        QTest::newRow("start address records are fine")
            << first16 + ":0400000500000000F7\n:0400000300000000F9\n" + endOfFile << QString() << QString();
        // Four bytes at 0x30000 + 0xDFFC fill 0x3DFFC to 0x3DFFF, so the first refused address is
        // 0x3E000.
        QTest::newRow("the last byte below the bootloader")
            << linearBase3 + ":04DFFC000102030417\n" + endOfFile << QString() << QString();

        QTest::newRow("bad checksum") << first16 + ":0C0010000C9446000C9446000C94460033\n" + endOfFile
                                      << "line 2: checksum mismatch" << QString();
        // The checksum is right (06 + FA = 0x100), which leaves the type as the one thing to
        // refuse.
        QTest::newRow("bad record type")
            << first16 + ":00000006FA\n" + endOfFile << "line 2: unknown record type 06" << QString();
        QTest::newRow("no end record")
            << first16 + next12 << "the file ends without an end-of-file record" << QString();
        QTest::newRow("empty") << QByteArray() << "the file is empty" << QString();
        // The second line holds a space, so lines of white space count as blank too. A file with
        // bytes but no records gets another text than a file of zero bytes.
        QTest::newRow("only blank lines")
            << QByteArray("\n \r\n") << "not an Intel HEX file: it holds no records" << QString();
        QTest::newRow("an end record and nothing else")
            << endOfFile << "the image holds no data" << QString();
        QTest::newRow("not hex at all")
            << QByteArray("this is not an Intel HEX file\n")
            << "not an Intel HEX file: line 1 does not start with ':'" << QString();
        // The length is passed because the data holds a zero byte, at which a QByteArray built
        // from a plain C string would end.
        QTest::newRow("binary") << QByteArray("\x0c\x94\x34\x00\x0c\x94", 6)
                                << "not an Intel HEX file: line 1 does not start with ':'" << QString();
        QTest::newRow("a stray line among records")
            << first16 + "garbage\n" + endOfFile << "line 2 does not start with ':'" << QString();
        // The count byte 0C promises 12 data bytes, but the line ends after eight, with no
        // checksum. The number of digits stays even, so the length check has to catch it.
        QTest::newRow("a record cut short")
            << first16 + ":0C0010000C9446000C944600\n" + endOfFile
            << "line 2: the record's length does not match its byte count" << QString();
        // Characters are counted from 1 with the colon included: 1 + 34 digits puts the G at 35.
        QTest::newRow("not a hex digit") << first16 + ":0C0010000C9446000C9446000C9446003G\n" + endOfFile
                                         << "line 2: character 35 is not a hexadecimal digit" << QString();
        QTest::newRow("odd digit count") << first16 + ":00000001F\n"
                                         << "line 2: odd number of hexadecimal digits" << QString();
        QTest::newRow("records after the end record")
            << first16 + endOfFile + next12 << "line 3: text after the end-of-file record" << QString();

        // The bytes are all FF, the value of erased flash, and still count as data in the
        // bootloader's range.
        QTest::newRow("data over the boundary through an extended linear address")
            << first16 + linearBase3 + ":04E10000FFFFFFFF1F\n" + endOfFile
            << "data at 0x3E100 would overwrite the bootloader" << QString();
        QTest::newRow("data through an extended segment address")
            << segmentBase3E000 + ":02001000AABB89\n" + endOfFile
            << "data at 0x3E010 would overwrite the bootloader" << QString();
        // The record starts at 0x3DFF8 and reaches 0x3E007. The text names the first byte past the
        // boundary, not the start of the record.
        QTest::newRow("a record that runs into the bootloader")
            << linearBase3 + ":10DFF800000102030405060708090A0B0C0D0E0FA1\n" + endOfFile
            << "data at 0x3E000 would overwrite the bootloader" << QString();

        const QString bangs = QStringLiteral("the data holds three '!' bytes in a row at %1: older Mega 2560 "
                                             "bootloaders take them for a command and the upload hangs");
        // '!' is 0x21. The data starts at 0x20 with 41 42, so the run begins at 0x22, the address
        // the warning gives.
        QTest::newRow("!!! in the data") << first16 + ":07002000414221212143446C\n" + endOfFile << QString()
                                         << bangs.arg(QStringLiteral("0x22"));
        // The first record ends at 0x23 with two of the bytes and the next begins at 0x24 with the
        // third, so the search has to go by address and not record by record. In the row after
        // this one the second record starts at 0x30, and the gap breaks the run.
        QTest::newRow("!!! across two adjacent records")
            << first16 + ":040020004142212117\n:0300240021434431\n" + endOfFile << QString()
            << bangs.arg(QStringLiteral("0x22"));
        QTest::newRow("!! and ! with a gap between them")
            << first16 + ":040020004142212117\n:0300300021434425\n" + endOfFile << QString() << QString();
        QTest::newRow("!!! does not excuse a refusal")
            << QByteArray(":07002000414221212143446C\n") << "the file ends without an end-of-file record"
            << bangs.arg(QStringLiteral("0x22"));
    }

    void check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QString, warning);
        const HexImageReport report = HexImageCheck::check(bytes);
        QCOMPARE(report.refusal, refusal);
        // A warning leaves the image accepted.
        QCOMPARE(report.isAccepted(), refusal.isEmpty());
        QCOMPARE(report.warning, warning);
        QCOMPARE(report.sizeBytes, bytes.size());
    }

    void sizeAndDigest()
    {
        // sha256sum of the same 92 bytes.
        const HexImageReport report = HexImageCheck::check(goodImage);
        // The size counts the file's characters, not the 28 data bytes it encodes: 44 + 36 + 12
        // with the line breaks.
        QCOMPARE(report.sizeBytes, 92);
        QCOMPARE(report.sha256,
                 QStringLiteral("805a3a3984d481fb77d65df02325d148c03c47fda497476e174aa5d25ab6bd70"));
        QCOMPARE(report.shortSha256(), QStringLiteral("805a3a3984d4"));
        // A refused image is still told apart by its digest.
        QCOMPARE(HexImageCheck::check(QByteArray()).sha256,
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }
};

QTEST_GUILESS_MAIN(HexImageCheckTest)
#include "tst_HexImageCheck.moc"
