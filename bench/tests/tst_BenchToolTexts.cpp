#include "BenchHome.h"
#include "boards/UploadCommand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// The stand-in speaks the real arduino-cli's texts: its language rules, its version answer, the way it
// turns the -i file into the path avrdude gets, and its download progress. These are the texts the
// application reads, so a stand-in that tidied them would hide the application's faults.
class BenchToolTextsTest : public QObject
{
    Q_OBJECT

    static const inline QString englishCoreMissing = QStringLiteral(
        "Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is not installed\n"
        "Try running `arduino-cli core install arduino:avr`\n");
    static const inline QString germanCoreMissing =
        QStringLiteral("Fehler während dem Hochladen: Plattform 'arduino:avr' nicht gefunden: Plattform "
                       "arduino:avr ist nicht "
                       "installiert\n"
                       "Versuche `arduino-cli core install arduino:avr` zu starten\n");

    // The test's environment without any of the variables the tool takes its language from.
    static QProcessEnvironment neutralEnvironment()
    {
        // Has to be called while a BenchHome exists: the copy is taken from the process as it is
        // now, and only then does it carry the temporary HOME to the tool. The variables not named
        // below stay.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ARDUINO_LOCALE", "ARDUINO_CONFIG_FILE", "LC_ALL", "LANG", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    // Creates the missing folders and replaces an existing file. A failed check in here leaves
    // only this helper: the test is marked failed, but its caller goes on. The file is closed when
    // the helper returns, so the tool finds it complete.
    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(contents), contents.size());
    }

private Q_SLOTS:
    void language_data()
    {
        // Each setting as "NAME=value"; "config=..." is the `locale` line of ~/.arduino15/arduino-cli.yaml.
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("german");
        QTest::newRow("nothing set: English") << QStringList{} << false;
        QTest::newRow("German desktop (LANG)") << QStringList{"LANG=de_DE.UTF-8"} << true;
        QTest::newRow("LC_ALL wins over LANG") << QStringList{"LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8"} << false;
        QTest::newRow("ARDUINO_LOCALE") << QStringList{"ARDUINO_LOCALE=de"} << true;
        QTest::newRow("a region falls back to its language") << QStringList{"ARDUINO_LOCALE=de_CH"} << true;
        QTest::newRow("pinned to English on a German desktop")
            << QStringList{"ARDUINO_LOCALE=en", "LANG=de_DE.UTF-8"} << false;
        QTest::newRow("a locale the tool lacks falls back to the desktop's")
            << QStringList{"ARDUINO_LOCALE=xx", "LANG=de_DE.UTF-8"} << true;
        QTest::newRow("the configuration file's locale") << QStringList{"config=de"} << true;
        QTest::newRow("ARDUINO_LOCALE overrides the configuration file")
            << QStringList{"config=de", "ARDUINO_LOCALE=en"} << false;
    }

    void language()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, german);
        BenchHome home;
        // Fetches the index first. Without one the upload fails with another message, about an
        // unknown package, as germanListingAndFirstRun() expects, and neither of the two texts
        // compared below would appear.
        QCOMPARE(home.runTool({QStringLiteral("core"), QStringLiteral("update-index")}).exitCode, 0);
        QProcessEnvironment environment = neutralEnvironment();
        for (const QString& setting : settings) {
            // Splits at the first "=": "LANG=de_DE.UTF-8" gives the name "LANG" and the value
            // "de_DE.UTF-8". A value with a further "=" would be kept whole.
            const QString name = setting.section(u'=', 0, 0);
            const QString value = setting.section(u'=', 1);
            if (name == u"config")
                writeFile(home.path() + QStringLiteral("/.arduino15/arduino-cli.yaml"),
                          "board_manager:\n  additional_urls: []\nlocale: " + value.toUtf8() + "\n");
            else
                environment.insert(name, value);
        }
        // The port need not exist: the missing core ends the upload before the port matters, with
        // a message that shows which language was chosen.
        const BenchHome::ToolRun run =
            home.runTool(UploadCommand::arguments(QStringLiteral("/dev/ttyACM0"),
                                                  BenchHome::firmwarePath(QStringLiteral("alpha"))),
                         30000, environment);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, german ? germanCoreMissing : englishCoreMissing);
    }

    void germanListingAndFirstRun()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QProcessEnvironment environment = neutralEnvironment();
        environment.insert(QStringLiteral("ARDUINO_LOCALE"), QStringLiteral("de"));

        // No core yet, so the simulated board is not recognised either.
        const BenchHome::ToolRun listing =
            home.runTool({QStringLiteral("board"), QStringLiteral("list")}, 30000, environment);
        QCOMPARE(listing.exitCode, 0);
        const QStringList lines = listing.standardOutput.split(u'\n');
        QCOMPARE(lines.value(0).simplified(), QStringLiteral("Port Protokoll Typ Platinenname FQBN Kern"));
        QCOMPARE(lines.value(2).simplified(),
                 home.boardPort() + QStringLiteral(" serial Serial Port (USB) Unbekannt"));

        // Neither core nor index has been fetched in this home, so the package itself is unknown
        // and the text differs from the one for a core that is merely not installed.
        const BenchHome::ToolRun upload = home.runTool(
            UploadCommand::arguments(home.boardPort(), BenchHome::firmwarePath(QStringLiteral("alpha"))),
            30000, environment);
        QCOMPARE(upload.exitCode, 1);
        QCOMPARE(upload.standardError,
                 QStringLiteral(
                     "Fehler während dem Hochladen: Plattform 'arduino:avr' nicht gefunden: unbekanntes "
                     "Paket arduino\n"
                     "Plattform arduino:avr in keinem bekannten Index gefunden. Eventuell muss eine "
                     "3rd-Party URL hinzugfügt werden?\n"));

        // From here on no port may be left, or the tool would print its table instead of the
        // single sentence.
        home.unplugBoard();
        environment.insert(QStringLiteral("BENCH_NON_USB_PORTS"), QString());
        const BenchHome::ToolRun empty =
            home.runTool({QStringLiteral("board"), QStringLiteral("list")}, 30000, environment);
        QCOMPARE(empty.exitCode, 0);
        QCOMPARE(empty.standardOutput, QStringLiteral("Keine Platinen gefunden.\n"));
    }

    void failedDiscoveryStillListsWithSuccess()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        // The board stays plugged in throughout, so the empty listings below come from the failed
        // discovery and not from an empty bench. The same cause has to come back in each of the
        // three answers.
        const QString cause =
            QStringLiteral("discovery builtin:serial-discovery process not started: fork/exec "
                           "serial-discovery: no such file or directory");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BENCH_DISCOVERY_ERROR"), cause);

        const BenchHome::ToolRun listing =
            home.runTool({QStringLiteral("board"), QStringLiteral("list")}, 30000, environment);
        QCOMPARE(listing.exitCode, 0);
        QCOMPARE(listing.standardOutput, QStringLiteral("No boards found.\n"));
        QCOMPARE(listing.standardError, QStringLiteral("Error starting discovery: ") + cause + u'\n');

        const BenchHome::ToolRun json = home.runTool({QStringLiteral("board"), QStringLiteral("list"),
                                                      QStringLiteral("--format"), QStringLiteral("jsonmini")},
                                                     30000, environment);
        QCOMPARE(json.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
        // A missing key would read as undefined, for which isNull() is false, so this demands a
        // "detected_ports" that is present and null.
        QVERIFY(object.value(u"detected_ports").isNull());
        QCOMPARE(object.value(u"warnings").toArray().at(0).toString(),
                 QStringLiteral("Error starting discovery: ") + cause);

        // A watch cannot start at all: it ends at once, with the reason.
        const BenchHome::ToolRun watch =
            home.runTool({QStringLiteral("board"), QStringLiteral("list"), QStringLiteral("--watch"),
                          QStringLiteral("--format"), QStringLiteral("jsonmini")},
                         30000, environment);
        // Unlike the listing, which reports the trouble beside a successful exit code, the watch
        // fails. With jsonmini the reason comes as a JSON object on standard error, and standard
        // output stays empty.
        QCOMPARE(watch.exitCode, 5);
        QVERIFY(watch.standardOutput.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(watch.standardError.toUtf8()).object().value(u"error").toString(),
                 QStringLiteral("Error detecting boards: ") + cause);
    }

    void version()
    {
        BenchHome home;
        const BenchHome::ToolRun json =
            home.runTool({QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("jsonmini")});
        QCOMPARE(json.exitCode, 0);
        QVERIFY(json.standardError.isEmpty());
        // One compact object on one line, with the real tool's field names.
        QVERIFY(json.standardOutput.endsWith(u'\n'));
        QCOMPARE(json.standardOutput.count(u'\n'), 1);
        QVERIFY(!json.standardOutput.contains(u' '));
        const QJsonObject object = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
        // keys() returns the names sorted, so this checks which fields there are, not the order in
        // which the tool printed them.
        QCOMPARE(object.keys(), (QStringList{"Application", "Commit", "Date", "Status", "VersionString"}));
        QCOMPARE(object.value(u"Application").toString(), QStringLiteral("arduino-cli"));
        QCOMPARE(object.value(u"VersionString").toString(), QStringLiteral("1.5.1"));
        QVERIFY(QDateTime::fromString(object.value(u"Date").toString(), Qt::ISODate).isValid());

        // Global flags may stand before the command, as with the real tool.
        QCOMPARE(
            home.runTool({QStringLiteral("--format=jsonmini"), QStringLiteral("version")}).standardOutput,
            json.standardOutput);

        const BenchHome::ToolRun text = home.runTool({QStringLiteral("version")});
        QCOMPARE(text.standardOutput,
                 QStringLiteral("arduino-cli  Version: 1.5.1 Commit: 01f3d4f2 Date: 2026-06-05T09:39:33Z\n"));
    }

    // The rule behind the rows: the last extension is cut off, whatever it is, and ".hex" is
    // added. "fw.hex.bak" becomes "fw.hex" and then "fw.hex.hex"; "firmware" has nothing to cut
    // and becomes "firmware.hex"; in "fw.v1.2.hex" only the last part goes, so the name comes out
    // unchanged.
    void imagePathIsRebuiltAsTheToolDoes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("uploaded");
        QTest::newRow("upper-case extension") << "FW.HEX"
                                              << "FW.hex";
        QTest::newRow("mixed-case extension") << "Fw.Hex"
                                              << "Fw.hex";
        QTest::newRow("dots in the name") << "fw.v1.2.hex"
                                          << "fw.v1.2.hex";
        QTest::newRow("only the last extension goes") << "fw.hex.bak"
                                                      << "fw.hex.hex";
        QTest::newRow("no extension") << "firmware"
                                      << "firmware.hex";
        QTest::newRow("blanks") << "my fw.HEX"
                                << "my fw.hex";
    }

    void imagePathIsRebuiltAsTheToolDoes()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, uploaded);
        BenchHome home;
        QVERIFY(home.installCore());
        const QString folder = home.scratchPath() + QStringLiteral("/Firmware images");
        writeFile(folder + u'/' + fileName, ":00000001FF\n");
        // No board: the run stops at the port, after printing the command it would have run.
        const BenchHome::ToolRun run = home.runTool(
            UploadCommand::arguments(QStringLiteral("/dev/cu.usbmodem-none"), folder + u'/' + fileName));
        QCOMPARE(run.exitCode, 1);
        // The quotes and the line end are part of the match, so the image argument has to be
        // quoted as a whole and stand last in the printed command. For "FW.HEX" it ends in
        // "/FW.hex:i".
        QVERIFY2(run.standardOutput.contains(QStringLiteral("\"-Uflash:w:%1/%2:i\"\n").arg(folder, uploaded)),
                 qPrintable(run.standardOutput));
        // The two blanks after -v are part of the expected text and have to stay.
        QVERIFY2(run.standardOutput.contains(QStringLiteral(" -v  -patmega2560 -cwiring ")),
                 qPrintable(run.standardOutput));
    }

    void upperCaseImageFailsOnTheBoardLikeTheRealTool()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());
        const QString folder = home.scratchPath() + QStringLiteral("/Firmware");
        QDir().mkpath(folder);
        // Only FW.HEX is put in the folder, while the tool passes on FW.hex, so avrdude is given a
        // name that does not match the file.
        QVERIFY(QFile::copy(BenchHome::firmwarePath(QStringLiteral("alpha")),
                            folder + QStringLiteral("/FW.HEX")));

        const BenchHome::ToolRun run =
            home.runTool(UploadCommand::arguments(home.boardPort(), folder + QStringLiteral("/FW.HEX")));
        QCOMPARE(run.exitCode, 1);
        // avrdude itself, after talking to the board, cannot open the file the tool named.
        QVERIFY2(run.standardError.contains(QStringLiteral("device signature = 0x1e9801")),
                 qPrintable(run.standardError));
        // escape() keeps the dot of "FW.hex" and special characters in the folder's path from
        // acting as pattern syntax.
        QVERIFY2(run.standardError.contains(QRegularExpression(
                     QStringLiteral("can't open input file %1: No such file or directory")
                         .arg(QRegularExpression::escape(folder + QStringLiteral("/FW.hex"))))),
                 qPrintable(run.standardError));
        QVERIFY(
            run.standardError.endsWith(QStringLiteral("Failed uploading: uploading error: exit status 1\n")));
        // Nothing was written into the firmware folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FW.HEX")});
    }

    void downloadsRedrawOneLine()
    {
        BenchHome home;
        constexpr int updates = 4;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sets how often each download redraws its progress, so that the number of redraws can be
        // checked exactly below.
        environment.insert(QStringLiteral("BENCH_DOWNLOAD_UPDATES"), QString::number(updates));
        const BenchHome::ToolRun index =
            home.runTool({QStringLiteral("core"), QStringLiteral("update-index")}, 30000, environment);
        const BenchHome::ToolRun install =
            home.runTool({QStringLiteral("core"), QStringLiteral("install"), QStringLiteral("arduino:avr")},
                         30000, environment);
        QCOMPARE(index.exitCode, 0);
        QCOMPARE(install.exitCode, 0);

        QStringList downloaded;
        for (const QString& output : {index.standardOutput, install.standardOutput}) {
            for (const QString& line : output.split(u'\n')) {
                // Only download lines hold a carriage return; other messages are passed over.
                if (!line.contains(u'\r'))
                    continue;
                // "\r<label> <progress>" several times without a line break, then "\r<label> downloaded".
                const QStringList redraws = line.split(u'\r').mid(1);
                QVERIFY2(line.startsWith(u'\r'), qPrintable(line));
                // With four updates a line splits at its carriage returns into an empty first
                // part, dropped by mid(1), and five redraws: four with progress and the last one
                // with "downloaded".
                QCOMPARE(redraws.size(), updates + 1);
                QVERIFY2(redraws.last().endsWith(QStringLiteral(" downloaded")), qPrintable(line));
                const QString label = redraws.last().chopped(int(qstrlen(" downloaded")));
                for (const QString& redraw : redraws.first(updates))
                    QVERIFY2(redraw.startsWith(label + u' ') && redraw.contains(u'%'), qPrintable(redraw));
                downloaded << label;
            }
        }
        // The order counts: the index and its signature first, then the three tool packages, and
        // the platform itself last.
        QCOMPARE(downloaded,
                 (QStringList{"Downloading index: package_index.tar.bz2",
                              "Downloading index signature: package_index.tar.bz2.sig",
                              "arduino:avr-gcc@7.3.0-atmel3.6.1-arduino7", "arduino:avrdude@6.3.0-arduino17",
                              "arduino:arduinoOTA@1.3.0", "arduino:avr@1.8.6"}));
        QVERIFY(install.standardOutput.endsWith(QStringLiteral("Platform arduino:avr@1.8.6 installed\n")));
    }
};

QTEST_GUILESS_MAIN(BenchToolTextsTest)
#include "tst_BenchToolTexts.moc"
