/*
 * Checks that a serial number scheme can be spelled in two ways, as a JSON job section and as text
 * typed into a window's fields, and that both lead to the same scheme or to an exact refusal
 * sentence. The table-driven tests pair a slot that fills rows with one that runs once per row;
 * where a row has a refusal column, an empty one means the input must be accepted. Accepted
 * schemes are also written out and read in again, so reading and writing are held to each other.
 * The remaining tests cover how a chosen number file is named and which parts of a scheme tell
 * pool files apart.
 */
#include "serial/SerialNumberScheme.h"
#include "serial/SerialSchemeFields.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Text that is not valid JSON comes back as an empty object, not as a failure here, so a typing
// slip in a row shows up later as an unexpected refusal.
QJsonObject objectOf(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The slots share no fields: each builds its schemes from its own row or from literals, so a row
// can be added or run alone without regard to the others.
class TestSerialNumberScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsJobSections_data()
    {
        // firstText and bytesHex are what the scheme must make of its first number. A row that
        // leaves firstText empty skips both checks but still goes through the write and read-back
        // step.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("bytesHex");
        // 1000 is 0x3E8, and with the lowest byte first in four bytes that is e8 03 00 00.
        QTest::newRow("uint32le, address as text")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1000, "last": 1999})" << QString()
            << "1000"
            << "e8030000";
        // 249856 is 0x3D000 in decimal. 305419896 is 0x12345678, whose bytes come out reversed as
        // 78 56 34 12. First equals last here, so a pool of a single number has to be accepted.
        QTest::newRow("uint32le, address as a number")
            << R"({"address": 249856, "format": "uint32le", "first": 305419896, "last": 305419896})"
            << QString() << "305419896"
            << "78563412";
        // Width counts the digits only: 42 is padded to 00000042, and the three prefix characters
        // make 11 bytes in all, which is why the placeholder has 22 hex digits. 99999999 is the
        // largest number eight digits can hold.
        QTest::newRow("ascii with prefix and placeholder")
            << R"({"address": "0x3D000", "format": "ascii", "width": 8, "prefix": "VT-", "first": 42,
                  "last": 99999999, "placeholder": "FFFFFFFFFFFFFFFFFFFFFF"})"
            << QString() << "VT-00000042" << QString::fromLatin1(QByteArray("VT-00000042").toHex());
        // With a file there is no first number to spell, so the expected text and bytes stay empty
        // and only the round trip is checked.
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
        // The order check is strict only one way: 5 above 4 is refused, while equal bounds pass in
        // the row with 305419896.
        QTest::newRow("first above last")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 5, "last": 4})"
            << "serialNumbers.first (5) is greater than serialNumbers.last (4)" << QString() << QString();
        // 4294967296 is 2 to the power of 32, one more than four bytes can hold.
        QTest::newRow("last beyond 32 bits")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "last": 4294967296})"
            << "serialNumbers.last (4294967296) does not fit in 32 bits" << QString() << QString();
        // Three digits end at 999, so 1000 is the smallest bound that must fail.
        QTest::newRow("last beyond the width")
            << R"({"address": "0x3D000", "format": "ascii", "width": 3, "first": 1, "last": 1000})"
            << "serialNumbers.last (1000) does not fit in 3 digits" << QString() << QString();
        // The doubled backslash leaves the escape for the JSON parser, which turns it into an
        // accented letter; the prefix is then a V followed by a character outside ASCII.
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
        // The start lies below the bootloader, but four bytes from 0x3DFFE end at 0x3E001. The
        // check therefore has to look at the last byte written, not just at the address.
        QTest::newRow("last bytes in the bootloader")
            << R"({"address": "0x3DFFE", "format": "uint32le", "first": 1, "last": 9})"
            << "The serial number's address 0x3DFFE reaches into the bootloader (from 0x3E000)." << QString()
            << QString();
        // 0x40000 is 256 KiB, the first address past the flash. It is also above 0x3E000, so the
        // row fixes which sentence wins when both could apply.
        QTest::newRow("outside the flash")
            << R"({"address": "0x40000", "format": "uint32le", "first": 1, "last": 9})"
            << "The serial number's address 0x40000 lies outside the Mega 2560's flash." << QString()
            << QString();
        QTest::newRow("placeholder of another size")
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1, "last": 9, "placeholder": "FFFF"})"
            << "serialNumbers.placeholder holds 2 bytes, but the number takes 4" << QString() << QString();
        // One bound beside a file is enough for the refusal; the row leaves out last on purpose to
        // show that.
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
        // The UTF-8 buffer is a temporary that lives until the end of this full expression, long
        // enough for objectOf to parse it. Keeping the pointer in a variable of its own would
        // leave it dangling.
        const auto read = SerialNumberScheme::fromJobSection(objectOf(json.toUtf8().constData()));
        if (!refusal.isEmpty()) {
            // Asked before std::get, which throws when the variant holds the other type; this way
            // a wrongly accepted section is reported as a plain test failure.
            QVERIFY(std::holds_alternative<QString>(read));
            QCOMPARE(std::get<QString>(read), refusal);
            return;
        }
        // get_if yields null when a scheme is held, so the message can be built whichever type the
        // variant has, and a failure prints the refusal that was not expected.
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

    // A window's fields as typed: the scheme they spell, or the sentence naming the field that cannot be
    // read, before the scheme's own refusal; a scheme shown in the fields reads back as itself.
    void windowFieldsSpellASchemeOrNameTheirFault_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pool"); // "first..last" or a file's name
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("json"); // the scheme, as a job section
        QTest::addColumn<QString>("refusal");
        // The spaces around the address and its lower-case digits are part of the row: fields must
        // take them and still give 0x3D000.
        QTest::newRow("hex address, 32-bit range")
            << " 0x3d000 "
            << "uint32le" << QString() << "1000..1999" << QString()
            << R"({"address": "0x3D000", "format": "uint32le", "first": 1000, "last": 1999})" << QString();
        // Three prefix characters and 15 digits take 18 bytes, matching the 18 pairs of the
        // placeholder. 999999999999999 is the largest 15-digit number and stays below 2 to the
        // power of 53, so a JSON number stored as a double still holds it exactly.
        QTest::newRow("decimal address, text, spaced placeholder, 15 digits")
            << "249856"
            << "ascii"
            << "VT-"
            << "1..999999999999999"
            << "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff"
            << R"({"address": "0x3D000", "format": "ascii", "width": 15, "prefix": "VT-", "first": 1,
                  "last": 999999999999999, "placeholder": "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})"
            << QString();
        QTest::newRow("numbers from a file")
            << "0x100"
            << "uint32le" << QString() << "serials.txt" << QString()
            << R"({"address": "0x100", "format": "uint32le", "file": "serials.txt"})" << QString();
        QTest::newRow("an address that is no number")
            << "0x3G000"
            << "uint32le" << QString() << "1..5" << QString() << QString()
            << "The address \"0x3G000\" is not a number: give it as 0x3D000 or in decimal.";
        // The upper bound has 16 digits. The sentence quotes both bounds as typed, since the
        // fields refuse them before a scheme exists.
        QTest::newRow("a bound past 15 digits")
            << "0x3D000"
            << "ascii" << QString() << "1..1000000000000000" << QString() << QString()
            << "The numbers from \"1\" to \"1000000000000000\" must be whole numbers of up to 15 digits.";
        // Splitting "1.." gives "1" and an empty text, and an empty bound must be refused instead
        // of being read as 0.
        QTest::newRow("an empty bound") << "0x3D000"
                                        << "uint32le" << QString() << "1.." << QString() << QString()
                                        << "The numbers from \"1\" to \"\" must be whole numbers of up to 15 "
                                           "digits.";
        // A lone space has no ".." in it, so the test treats it as a file name; a blank name has
        // to count as no file chosen.
        QTest::newRow("no file chosen") << "0x3D000"
                                        << "uint32le" << QString() << " " << QString() << QString()
                                        << "Choose the file the numbers are taken from.";
        // Five hex digits leave the last byte half written, which must be refused and not padded.
        QTest::newRow("a placeholder that is no bytes")
            << "0x3D000"
            << "uint32le" << QString() << "1..5"
            << "FF FF F" << QString()
            << "The placeholder \"FF FF F\" must be hexadecimal bytes, such as FF FF FF FF.";
        QTest::newRow("the scheme's own refusal, naming the address")
            << "0x3DFFE"
            << "uint32le" << QString() << "1..5" << QString() << QString()
            << "The serial number's address 0x3DFFE reaches into the bootloader (from 0x3E000).";
        // 4294967296 has ten digits and so passes the fields' limit of 15; the refusal comes from
        // the scheme and is worded exactly as for a job section.
        QTest::newRow("a last number too wide for 32 bits")
            << "0x3D000"
            << "uint32le" << QString() << "1..4294967296" << QString() << QString()
            << "serialNumbers.last (4294967296) does not fit in 32 bits";
    }
    void windowFieldsSpellASchemeOrNameTheirFault()
    {
        QFETCH(QString, address);
        QFETCH(QString, format);
        QFETCH(QString, prefix);
        QFETCH(QString, pool);
        QFETCH(QString, placeholder);
        QFETCH(QString, json);
        QFETCH(QString, refusal);
        SerialSchemeFields fields;
        fields.address = address;
        // The result is dereferenced unchecked, so a row may only name a format that formatNamed
        // knows.
        fields.format = *SerialNumberScheme::formatNamed(format);
        // Each row gets width 15, the uint32le ones too, though their expected sections name no
        // width. A width left in the field must then neither be refused for that format nor make
        // the scheme differ.
        fields.width = 15;
        fields.prefix = prefix;
        // Two dots in a row mark a range. The single dot in "serials.txt" does not, so that row
        // goes the file way.
        fields.fromFile = !pool.contains(u"..");
        if (fields.fromFile) {
            fields.numberFile = pool;
        } else {
            // Section 0 is the text before the dots and everything from section 1 on is the upper
            // bound: "1000..1999" gives "1000" and "1999".
            fields.first = pool.section(QStringLiteral(".."), 0, 0);
            fields.last = pool.section(QStringLiteral(".."), 1);
        }
        fields.placeholder = placeholder;
        const std::variant<SerialNumberScheme, QString> spelled = fields.scheme();
        if (!refusal.isEmpty()) {
            // If a scheme came back by mistake, an empty text is compared with the refusal, so the
            // row fails without std::get throwing.
            QCOMPARE(std::get_if<QString>(&spelled) ? *std::get_if<QString>(&spelled) : QString(), refusal);
            return;
        }
        QVERIFY2(std::holds_alternative<SerialNumberScheme>(spelled),
                 qPrintable(std::get_if<QString>(&spelled) ? *std::get_if<QString>(&spelled) : QString()));
        const auto expected = SerialNumberScheme::fromJobSection(objectOf(json.toUtf8().constData()));
        QVERIFY(std::holds_alternative<SerialNumberScheme>(expected));
        const SerialNumberScheme scheme = std::get<SerialNumberScheme>(spelled);
        QCOMPARE(scheme, std::get<SerialNumberScheme>(expected));
        // Filling the fields from the scheme and reading them again must lose nothing, whatever
        // notation the row was typed in.
        const auto shownAgain = SerialSchemeFields::of(scheme).scheme();
        QVERIFY(std::holds_alternative<SerialNumberScheme>(shownAgain));
        QCOMPARE(std::get<SerialNumberScheme>(shownAgain), scheme);
    }

    // A number file chosen in the record folder is kept relative to it, as a scheme set by hand names it,
    // so that the same file chosen again is the same pool; one elsewhere is kept in full.
    void aChosenNumberFileIsTheRecordFoldersWhenInIt_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in the folder") << "/srv/record/serials.txt"
                                       << "serials.txt";
        QTest::newRow("below it") << "/srv/record/line 2/serials.txt" << "line 2/serials.txt";
        QTest::newRow("elsewhere") << "/srv/other/serials.txt" << "/srv/other/serials.txt";
        // "/srv/record2" starts with the same letters as "/srv/record", so the comparison has to
        // stop at a folder boundary; a bare prefix test would cut this path wrongly.
        QTest::newRow("a folder that only begins alike")
            << "/srv/record2/serials.txt" << "/srv/record2/serials.txt";
        // The path begins with the record folder but steps out of it again, so it must be resolved
        // first. What is kept is the full path with the ".." worked out.
        QTest::newRow("out of it and back") << "/srv/record/../serials.txt" << "/srv/serials.txt";
    }
    void aChosenNumberFileIsTheRecordFoldersWhenInIt()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        // The test creates none of these folders or files, so the answer has to come from the
        // paths alone.
        QCOMPARE(SerialSchemeFields::numberFileFor(chosen, QStringLiteral("/srv/record")), expected);
    }

    // The pool file's name is what ties a scheme to the numbers already handed out, so it must be
    // the same for equal schemes and change with the range.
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
        // Adding a placeholder must not change the name. Otherwise the scheme would start a new
        // pool file and lose sight of the numbers already taken from the old one.
        SerialNumberScheme placeheld = one;
        placeheld.placeholder = QByteArray(4, char(0xFF));
        QCOMPARE(placeheld.poolFileName(), one.poolFileName());
        // The name opens with the address and the format, the latter left at its default in this
        // test; the rest of the name is left open.
        QVERIFY(one.poolFileName().startsWith(u"serials-0x3D000-uint32le-"));
        QCOMPARE(one.emptyPoolSentence(), u"No serial numbers are left in the pool 1 to 10."_qs);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSerialNumberScheme)
#include "tst_SerialNumberScheme.moc"
