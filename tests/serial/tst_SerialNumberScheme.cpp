#include "serial/SerialNumberScheme.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QJsonObject objectOf(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestSerialNumberScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsJobSections_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("bytesHex");
        QTest::newRow("uint32le, address as text")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1000, "last": 1999})" << QString()
            << "1000"
            << "e8030000";
        QTest::newRow("uint32le, address as a number")
            << R"({"address": 249856, "format": "uint32le", "first": 305419896, "last": 305419896})"
            << QString() << "305419896"
            << "78563412";
        QTest::newRow("ascii with prefix and placeholder")
            << R"({"address": "0x3D000", "format": "ascii", "width": 8, "prefix": "VT-", "first": 42,
                  "last": 99999999, "placeholder": "FFFFFFFFFFFFFFFFFFFFFF"})"
            << QString() << "VT-00000042" << QString::fromLatin1(QByteArray("VT-00000042").toHex());
        QTest::newRow("number file") << R"({"address": "0x100", "format": "uint32le", "file": "serials.txt"})"
                                     << QString() << QString() << QString();
        QTest::newRow("unknown field")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "last": 2, "colour": 1})"
            << "serialNumbers.colour is not a field of this section" << QString() << QString();
        QTest::newRow("bad address") << R"({"address": "0xZZ", "format": "uint32le", "first": 1, "last": 2})"
                                     << "serialNumbers.address must be a number or a 0x text" << QString()
                                     << QString();
        QTest::newRow("unknown format")
            << R"({"address": "0x3D000", "format": "bcd", "first": 1, "last": 2})"
            << R"(serialNumbers.format must be "uint32le" or "ascii")" << QString() << QString();
        QTest::newRow("first above last")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 5, "last": 4})"
            << "serialNumbers.first (5) is greater than serialNumbers.last (4)" << QString() << QString();
        QTest::newRow("last beyond 32 bits")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "last": 4294967296})"
            << "serialNumbers.last (4294967296) does not fit in 32 bits" << QString() << QString();
        QTest::newRow("last beyond the width")
            << R"({"address": "0x3D000", "format": "ascii", "width": 3, "first": 1, "last": 1000})"
            << "serialNumbers.last (1000) does not fit in 3 digits" << QString() << QString();
        QTest::newRow("prefix not printable")
            << "{\"address\": \"0x3D000\", \"format\": \"ascii\", \"width\": 3, \"prefix\": \"V\\u00e9\", "
               "\"first\": 1, \"last\": 9}"
            << "serialNumbers.prefix must be printable ASCII" << QString() << QString();
        QTest::newRow("width for uint32le")
            << R"({"address": "0x3D000", "format": "uint32le", "width": 4, "first": 1, "last": 9})"
            << "serialNumbers.width is only for the ascii format" << QString() << QString();
        QTest::newRow("in the bootloader")
            << R"({"address": "0x3E000", "format": "uint32le", "first": 1, "last": 9})"
            << "The serial number's address 0x3E000 reaches into the bootloader (from 0x3E000)." << QString()
            << QString();
        QTest::newRow("last bytes in the bootloader")
            << R"({"address": "0x3DFFE", "format": "uint32le", "first": 1, "last": 9})"
            << "The serial number's address 0x3DFFE reaches into the bootloader (from 0x3E000)." << QString()
            << QString();
        QTest::newRow("outside the flash")
            << R"({"address": "0x40000", "format": "uint32le", "first": 1, "last": 9})"
            << "The serial number's address 0x40000 lies outside the Mega 2560's flash." << QString()
            << QString();
        QTest::newRow("placeholder of another size")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "last": 9, "placeholder": "FFFF"})"
            << "serialNumbers.placeholder holds 2 bytes, but the number takes 4" << QString() << QString();
        QTest::newRow("first and file")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "file": "a.txt"})"
            << "serialNumbers.file takes the place of serialNumbers.first and serialNumbers.last" << QString()
            << QString();
        QTest::newRow("fractional first")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1.5, "last": 9})"
            << "serialNumbers.first must be a whole number, 0 or more" << QString() << QString();
    }
    void readsJobSections()
    {
        QFETCH(QString, json);
        QFETCH(QString, refusal);
        QFETCH(QString, firstText);
        QFETCH(QString, bytesHex);
        const auto read = SerialNumberScheme::fromJobSection(objectOf(json.toUtf8().constData()));
        if (!refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(read));
            QCOMPARE(std::get<QString>(read), refusal);
            return;
        }
        QVERIFY2(std::holds_alternative<SerialNumberScheme>(read),
                 qPrintable(std::get_if<QString>(&read) ? *std::get_if<QString>(&read) : QString()));
        const SerialNumberScheme scheme = std::get<SerialNumberScheme>(read);
        if (!firstText.isEmpty()) {
            QCOMPARE(scheme.textOf(scheme.first), firstText);
            QCOMPARE(scheme.bytesOf(scheme.first).toHex(), bytesHex.toLatin1());
        }
        // What is written reads back as the same scheme.
        const auto again = SerialNumberScheme::fromJobSection(scheme.toJobSection());
        QVERIFY(std::holds_alternative<SerialNumberScheme>(again));
        QCOMPARE(std::get<SerialNumberScheme>(again), scheme);
    }

    void poolFilesDifferByScheme()
    {
        SerialNumberScheme one;
        one.address = 0x3D000;
        one.first = 1;
        one.last = 10;
        SerialNumberScheme other = one;
        other.last = 11;
        QCOMPARE(one.poolFileName(), SerialNumberScheme(one).poolFileName());
        QVERIFY(one.poolFileName() != other.poolFileName());
        SerialNumberScheme placeheld = one;
        placeheld.placeholder = QByteArray(4, char(0xFF));
        QCOMPARE(placeheld.poolFileName(), one.poolFileName());
        QVERIFY(one.poolFileName().startsWith(u"serials-0x3D000-uint32le-"));
        QCOMPARE(one.emptyPoolSentence(), u"No serial numbers are left in the pool 1 to 10."_qs);
    }
};

QTEST_GUILESS_MAIN(TestSerialNumberScheme)
#include "tst_SerialNumberScheme.moc"
