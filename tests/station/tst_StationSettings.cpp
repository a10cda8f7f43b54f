/*
 * Checks that what an operator sets at a station survives a restart, and that unusable stored
 * values do no harm. Each test works on an INI file path in a temporary folder of its own, so the
 * tests share no state. To act out a restart, one StationSettings object sets values and syncs
 * inside a block, then a second one opened on the same path reads them back. Other tests write the
 * file themselves, through QSettings or as raw bytes, and look at how it is taken in. A problem
 * handler collects the sentences meant for the operator in a list.
 */
#include "station/StationSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class StationSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The folder is new and empty, so there is no settings file to read. A missing file has to
    // give empty values and station mode off.
    void nothingRememberedYet()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const StationSettings settings(folder.filePath(QStringLiteral("settings.ini")));
        QVERIFY(settings.firmwareFolder().isEmpty());
        QVERIFY(settings.imageFileName().isEmpty());
        QVERIFY(settings.tickedBoards().isEmpty());
        QVERIFY(!settings.stationMode());
    }

    void comesBackAtTheNextLaunch()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        // One board has no serial number, which must come back as an empty string and not drop the
        // board. The last one holds a comma, an equals sign, a slash and a non-ASCII letter,
        // characters that an INI file separates or escapes.
        const QList<BoardIdentity> boards{
            {QStringLiteral("/dev/ttyACM0"), QStringLiteral("85735313932351F0C1A1")},
            {QStringLiteral("/dev/ttyUSB0"), QString()},
            {QStringLiteral("/dev/serial/by-id/usb-Prüf,stand=1"), QStringLiteral("a/b")}};
        // A slot's USB path may hold what a key may not.
        const QMap<QString, QString> slotNames{
            {QStringLiteral("1-1.3"), QStringLiteral("Left 1")},
            {QStringLiteral("usb1/1-2:1.0 %"), QStringLiteral("Prüfstand")}};
        {
            // This object is destroyed at the end of the block, so the checks below ask a second
            // object, as a new launch would.
            StationSettings settings(file);
            QCOMPARE(settings.fileName(), file);
            settings.setFirmwareFolder(QStringLiteral("/home/op/Firmware images/Ü"));
            settings.setImageFileName(QStringLiteral("FW.HEX"));
            settings.setTickedBoards(boards);
            settings.setStationMode(true);
            settings.setUploadRetries(2);
            // Setting the names replaces the whole map. If the second call only added to it,
            // "1-1.9" would still be there and the comparison with slotNames below would fail.
            settings.setSlotNames({{QStringLiteral("1-1.9"), QStringLiteral("Gone")}});
            settings.setSlotNames(slotNames);
            // QSettings separates the entries of an INI string list by commas. The comma inside
            // the first path must not turn two jobs into three.
            settings.setRecentJobs(
                {QStringLiteral("/srv/jobs/line, 2.vfjob"), QStringLiteral("/srv/jobs/a.vfjob")});
            QVERIFY(settings.sync());
        }
        const StationSettings reopened(file);
        QCOMPARE(reopened.firmwareFolder(), QStringLiteral("/home/op/Firmware images/Ü"));
        QCOMPARE(reopened.imageFileName(), QStringLiteral("FW.HEX"));
        QCOMPARE(reopened.tickedBoards(), boards);
        QVERIFY(reopened.stationMode());
        QCOMPARE(reopened.uploadRetries(), 2);
        QCOMPARE(reopened.slotNames(), slotNames);
        // Looks up a single slot by a path with a slash, a colon, a space and a percent sign, so
        // the lookup has to treat the key the same way as the setter did.
        QCOMPARE(reopened.slotName(QStringLiteral("usb1/1-2:1.0 %")), QStringLiteral("Prüfstand"));
        // The order counts as well as the content. The extra parentheses keep the commas inside
        // the braces from being read as further macro arguments.
        QCOMPARE(reopened.recentJobs(), (QStringList{QStringLiteral("/srv/jobs/line, 2.vfjob"),
                                                     QStringLiteral("/srv/jobs/a.vfjob")}));
    }

    // Station > Serial Numbers: the scheme comes back at the next launch as the job section the key has
    // always held; switched off, boards get no numbers, and the scheme last set is kept for the dialog.
    void theSerialNumbersComeBackAndTheirFieldsOutliveBeingOff_data()
    {
        // Qt Test calls this method first and then runs the test of the same name once for each
        // row.
        QTest::addColumn<QString>("section");
        // The last number has 15 digits and so just fills the width. It is also below 2^53, so a
        // JSON number held as a double keeps it exactly.
        QTest::addRow("text with a prefix, a placeholder and 15 digits")
            << R"({"address":"0x3D000","format":"ascii","width":15,"prefix":"VT-","first":1,)"
               R"("last":999999999999999,"placeholder":"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})";
        // This row names a file and has no first or last number.
        QTest::addRow("a 32-bit number from a file")
            << R"({"address":"0x100","format":"uint32le","file":"line 2/serials.txt"})";
    }
    void theSerialNumbersComeBackAndTheirFieldsOutliveBeingOff()
    {
        QFETCH(QString, section);
        const std::variant<SerialNumberScheme, QString> read =
            SerialNumberScheme::fromJobSection(QJsonDocument::fromJson(section.toUtf8()).object());
        // The variant holds either a scheme or a string. A failed QVERIFY leaves the test here,
        // before std::get would throw for the wrong alternative.
        QVERIFY(std::holds_alternative<SerialNumberScheme>(read));
        const SerialNumberScheme scheme = std::get<SerialNumberScheme>(read);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        {
            StationSettings settings(file);
            // With nothing stored, there is neither a scheme in force nor one for the dialog to
            // start from.
            QCOMPARE(settings.serialNumbers(), std::nullopt);
            QCOMPARE(settings.serialNumberFields(), std::nullopt);
            settings.setSerialNumbers(scheme);
            QVERIFY(settings.sync());
        }
        {
            const QSettings raw(file, QSettings::IniFormat);
            // The stored text is compared as a JSON object, so the order of the members and the
            // spacing do not matter. A member that the row left out must not be written either:
            // for the second row, an added "first" would make the objects differ.
            QCOMPARE(QJsonDocument::fromJson(raw.value("station/serialNumbers").toString().toUtf8()).object(),
                     QJsonDocument::fromJson(section.toUtf8()).object());
            StationSettings reopened(file);
            QCOMPARE(reopened.serialNumbers(), std::optional(scheme));
            QCOMPARE(reopened.serialNumberFields(), std::optional(scheme));
            // Passing nullopt switches numbering off. It must clear only the scheme in force and
            // not the kept fields, which the last check reads from a fresh object.
            reopened.setSerialNumbers(std::nullopt);
            QVERIFY(reopened.sync());
        }
        const StationSettings off(file);
        QCOMPARE(off.serialNumbers(), std::nullopt);
        QCOMPARE(off.serialNumberFields(), std::optional(scheme));
    }

    // A scheme set by hand, as before the window could set one, is what the dialog starts from.
    void aSchemeSetByHandIsAlsoTheFields()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        // The unnamed QSettings object is destroyed at the end of this statement and writes its
        // value then, so the file is complete before StationSettings opens it.
        QSettings(file, QSettings::IniFormat)
            .setValue("station/serialNumbers",
                      R"({"address": 249856, "format": "uint32le", "first": 1000, "last": 1999})");
        const StationSettings settings(file);
        SerialNumberScheme scheme;
        // 249856 is 0x3D000 (61 times 4096), so an address written as a plain number has to be
        // read like the hex text in the rows above. The format is not set here, so the comparison
        // also relies on a new scheme starting as uint32le.
        scheme.address = 0x3D000;
        scheme.first = 1000;
        scheme.last = 1999;
        QCOMPARE(settings.serialNumbers(), std::optional(scheme));
        QCOMPARE(settings.serialNumberFields(), std::optional(scheme));
    }

    // A list is stored under numbered entries with a size. Going from two boards to one, and then
    // to none, shows that a shorter list fully replaces a longer one.
    void fewerTickedBoardsLeaveNoneBehind()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        {
            StationSettings settings(file);
            settings.setTickedBoards({{QStringLiteral("/dev/ttyACM0"), QStringLiteral("A")},
                                      {QStringLiteral("/dev/ttyACM1"), QStringLiteral("B")}});
            // After this call only ttyACM2 may come back, with no serial number. An "A" left over
            // from the first entry of the longer list would make the comparison fail.
            settings.setTickedBoards({{QStringLiteral("/dev/ttyACM2"), QString()}});
            QVERIFY(settings.sync());
        }
        QCOMPARE(StationSettings(file).tickedBoards(),
                 (QList<BoardIdentity>{{QStringLiteral("/dev/ttyACM2"), QString()}}));
        {
            StationSettings settings(file);
            settings.setTickedBoards({});
            QVERIFY(settings.sync());
        }
        QVERIFY(StationSettings(file).tickedBoards().isEmpty());
    }

    void unwritableLocationIsReported()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An ordinary file stands where the path needs a folder, so the settings file cannot be
        // created. Unlike a folder without write permission, this also holds for a user with full
        // rights.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        StationSettings settings(blocker.fileName() + QStringLiteral("/settings.ini"));
        QStringList told;
        // The handler is set before the first change, so a loss noticed by either setter or by
        // sync() lands in the list. Two changes and one sync must still give a single sentence.
        settings.setProblemHandler([&told](const QString& sentence) { told << sentence; });
        settings.setStationMode(true);
        settings.setUploadRetries(2);
        QVERIFY(!settings.sync());
        // Said once, however many changes are lost after it.
        QCOMPARE(told, QStringList{QStringLiteral("The settings could not be saved to %1; what is changed "
                                                  "now is forgotten when the program ends.")
                                       .arg(settings.fileName())});
    }

    // Each row holds the raw text of an INI file and the words that must stand in the brackets of
    // the message. That is the key, and for the serial number fields the reason too.
    void hostileValuesAreReplacedByDefaultsAndSaidOnce_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("replaced");

        // In an INI file, QSettings writes the slash of a nested key as a backslash, so this is
        // station/tickedBoards/size. A loop that believed the count would run two billion times,
        // which the time limit in the test would catch.
        QTest::newRow("a count of ticked boards no station has")
            << QByteArray("[station]\ntickedBoards\\size=2000000000\n") << "station/tickedBoards";
        QTest::newRow("a negative count")
            << QByteArray("[station]\ntickedBoards\\size=-5\n") << "station/tickedBoards";
        QTest::newRow("a count that is not a number")
            << QByteArray("[station]\ntickedBoards\\size=many\n") << "station/tickedBoards";
        QTest::newRow("retries out of range")
            << QByteArray("[station]\nuploadRetries=99999\n") << "station/uploadRetries";
        QTest::newRow("station mode that is no flag")
            << QByteArray("[station]\nstationMode=perhaps\n") << "station/stationMode";
        QTest::newRow("a folder longer than any path")
            << QByteArray("[station]\nfirmwareFolder=") + QByteArray(70000, 'a') + '\n'
            << "station/firmwareFolder";
        // QSettings reads unquoted commas as a list, so this value arrives as three strings and
        // not as one path.
        QTest::newRow("a folder that is a list")
            << QByteArray("[station]\nfirmwareFolder=a, b, c\n") << "station/firmwareFolder";
        // Nine entries, a to i, are one list under a single key. The list as a whole is reported,
        // with one mention.
        QTest::newRow("more recent jobs than are kept")
            << QByteArray("[jobs]\nrecent=a, b, c, d, e, f, g, h, i\n") << "jobs/recent";
        QTest::newRow("geometry that is no geometry")
            << QByteArray("[window]\ngeometry=12\n") << "window/geometry";
        // The bracket is never closed, so the expression is invalid.
        QTest::newRow("a boot check pattern that is no regular expression")
            << QByteArray("[bootCheck]\non=true\npattern=FW-(OK\n") << "bootCheck/pattern";
        QTest::newRow("boot check seconds out of range")
            << QByteArray("[bootCheck]\non=true\npattern=FW-OK\nseconds=0\n") << "bootCheck/seconds";
        QTest::newRow("a boot check baud rate that is no number")
            << QByteArray("[bootCheck]\non=true\npattern=FW-OK\nbaud=fast\n") << "bootCheck/baud";
        // Once the C++ escapes are resolved, the file holds a quoted JSON object with an address
        // and no format. The message therefore also says what the scheme lacks.
        QTest::newRow("kept serial number fields that are no scheme")
            << QByteArray("[station]\nserialNumberFields=\"{\\\"address\\\": 1}\"\n")
            << "station/serialNumberFields: serialNumbers.format must be \"uint32le\" or \"ascii\"";
    }

    void hostileValuesAreReplacedByDefaultsAndSaidOnce()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, replaced);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        // The good value is added as a second [station] section, which QSettings merges with the
        // first. It shows that one bad value does not cost the others.
        written.write(stored + "[station]\nimageFileName=kept.hex\n");
        written.close();

        // The clock starts before the object is made, so time spent reading in the constructor
        // counts too.
        QElapsedTimer clock;
        clock.start();
        StationSettings settings(file);
        QStringList told;
        // The getters for recent jobs and serial number fields are not called in this test, yet
        // their rows expect a sentence. Bad values must therefore be noticed without waiting for
        // someone to ask for them.
        settings.setProblemHandler([&told](const QString& sentence) { told << sentence; });
        QVERIFY(settings.tickedBoards().isEmpty());
        QVERIFY(!settings.stationMode());
        QCOMPARE(settings.uploadRetries(), 0);
        QVERIFY(settings.firmwareFolder().isEmpty());
        QVERIFY(settings.windowGeometry().isEmpty());
        // A boot check that lost its pattern is off; one that lost its time or rate runs by the default.
        const std::optional<BootCheckSettings> check = settings.bootCheck();
        // Only the pattern row may give no boot check. For seconds=0 or baud=fast, the check must
        // equal one built from the pattern "FW-OK" alone, with its other members at their
        // defaults.
        if (stored.contains("[bootCheck]"))
            QCOMPARE(check, replaced == u"bootCheck/pattern" ? std::nullopt
                                                             : std::optional(BootCheckSettings{"FW-OK"}));
        else
            QVERIFY(!check);
        QCOMPARE(settings.imageFileName(), QStringLiteral("kept.hex"));
        QCOMPARE_LT(clock.elapsed(), 2000);
        QCOMPARE(told, QStringList{QStringLiteral("The settings in %1 held values this program cannot use "
                                                  "(%2); the defaults are used for them instead.")
                                       .arg(file, replaced)});
        // Setting a handler again must not repeat what was already told, so the list keeps its one
        // entry.
        settings.setProblemHandler([&told](const QString& sentence) { told << sentence; });
        QCOMPARE(told.size(), 1);
    }
};

// The tests need an event loop at most and no windows, so a QCoreApplication is enough and no
// display is required.
QTEST_GUILESS_MAIN(StationSettingsTest)
#include "tst_StationSettings.moc"
