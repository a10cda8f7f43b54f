#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/resource.h>

namespace {

// An environment in which no window can open: no display of any kind, and the X11 platform asked
// for. The application object would abort here, so a reply proves none was made.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

struct Run
{
    QProcess::ExitStatus status;
    int exitCode;
    QString standardOutput;
    QString standardError;
};

const QString noDisplaySentence = QStringLiteral(
    "vantrel-firmware-uploader needs a graphical session (no display was found); --station runs "
    "the station without one.\n");

Run runApplication(const QStringList& arguments, const QProcessEnvironment& environment = withoutDisplay())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The run without arguments aborts; it leaves no core file behind.
    process.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start(QStringLiteral(VANTREL_APP_EXECUTABLE), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        qFatal("the application did not end within 20 s");
    }
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionLineNamesTheProgramAndTheProjectVersion()
    {
        QCOMPARE(versionLine(), QStringLiteral("vantrel-firmware-uploader " VANTREL_PROJECT_VERSION));
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\S+ \\d+\\.\\d+\\.\\d+$")).match(versionLine()).hasMatch());
    }

    void repliesOnlyToItsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("toStandardError");
        QTest::addColumn<QString>("replyBegins"); // empty: no reply, the window starts

        const QString version = versionLine() + u'\n';
        const QString usage = QStringLiteral("Usage: vantrel-firmware-uploader [options]\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << false << version;
        QTest::newRow("-v") << QStringList{"-v"} << 0 << false << version;
        QTest::newRow("--version after Qt's options")
            << QStringList{"-platform", "offscreen", "--version"} << 0 << false << version;
        QTest::newRow("--help") << QStringList{"--help"} << 0 << false << usage;
        QTest::newRow("-h") << QStringList{"-h"} << 0 << false << usage;
        QTest::newRow("nothing") << QStringList{} << 0 << false << QString();
        // Qt's word options must not be read as bundles of letters: -reverse holds a v.
        QTest::newRow("Qt's own options")
            << QStringList{"-reverse", "-platform", "offscreen", "-style", "fusion"} << 0 << false
            << QString();
        QTest::newRow("Qt's option with =") << QStringList{"-style=fusion"} << 0 << false << QString();
        QTest::newRow("a file name") << QStringList{"firmware.hex"} << 0 << false << QString();
        QTest::newRow("an unknown option")
            << QStringList{"--bogus"} << 2 << true << "Unknown option 'bogus'.\n" + usage;
        QTest::newRow("--station without an image")
            << QStringList{"--station", "--once"} << 2 << true
            << "--station needs the image to upload: --image PATH\n" + usage;
        // The station's own retry of a job goes no further than the window's.
        for (const char* count : {"many", "-1", "4"})
            QTest::addRow("--retries %s", count)
                << QStringList{"--station", "--image", "a.hex", "--retries", count} << 2 << true
                << "--retries takes a count from 0 to 3\n" + usage;
        QTest::newRow("--station-name without a name")
            << QStringList{"--station", "--image", "a.hex", "--station-name", " "} << 2 << true
            << "--station-name needs a name\n" + usage;
        QTest::newRow("--port without --once")
            << QStringList{"--station", "--image", "a.hex", "--port", "/dev/ttyACM0"} << 2 << true
            << "--port chooses boards for --once; station mode takes every board plugged in\n" + usage;
        // A password in the connection is refused before anything connects, and never repeated.
        QTest::newRow("--fleet with a password")
            << QStringList{"--station", "--image", "a.hex", "--fleet", "postgresql://station:s3cret@db/p"} << 2
            << true << "--fleet: The fleet store's connection holds a password. A password belongs in PostgreSQL's";
        QTest::newRow("--fleet for the window")
            << QStringList{"--fleet", "postgresql://station@db/p"} << 2 << true
            << "--fleet goes with --station or --fleet-report; the window's fleet store is chosen in Station > "
               "Fleet Store...\n";
        QTest::newRow("--fleet-report without --fleet")
            << QStringList{"--fleet-report"} << 2 << true << "--fleet-report needs the fleet store: --fleet CONNECTION\n";
        QTest::newRow("--since not a day")
            << QStringList{"--fleet-report", "--fleet", "host=db", "--since", "yesterday"} << 2 << true
            << "--since takes a day as YYYY-MM-DD: yesterday is none\n";
    }

    void repliesOnlyToItsOwnOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, toStandardError);
        QFETCH(QString, replyBegins);
        arguments.prepend(QStringLiteral("vantrel-firmware-uploader"));
        QProcessEnvironment withDisplay;
        withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        const CommandLineRequest request = readCommandLine(arguments, withDisplay);
        QVERIFY(!request.station);
        const std::optional<CommandLineReply>& reply = request.reply;
        QCOMPARE(reply.has_value(), !replyBegins.isEmpty());
        if (!reply)
            return;
        QCOMPARE(reply->exitCode, exitCode);
        QCOMPARE(reply->toStandardError, toStandardError);
        QVERIFY2(reply->text.startsWith(replyBegins), qPrintable(reply->text));
        if (replyBegins.contains(QStringLiteral("Usage"))) {
            for (const char* option : {"--version", "--help", "--station", "--image", "--once", "--port",
                                       "--station-name", "--json"})
                QVERIFY2(reply->text.contains(QLatin1String(option)), qPrintable(reply->text));
            // Which failures --retries tries again, however the help is wrapped.
            QVERIFY2(reply->text.simplified().contains(QStringLiteral(
                         "only when the link to the board failed (not in sync, not responding")),
                     qPrintable(reply->text));
            // Qt's own options are read, not offered.
            QVERIFY2(!reply->text.contains(QStringLiteral("--platform")), qPrintable(reply->text));
        }
    }

    void stationOptionsAreRead()
    {
        const CommandLineRequest request =
            readCommandLine({"vantrel-firmware-uploader", "--station", "--image", "/tmp/a.hex", "--once",
                             "--port", "/dev/ttyACM0", "--port", "/dev/ttyACM1", "--retries", "3", "--record",
                             "/tmp/records", "--station-name", "Line 3", "--json"},
                            QProcessEnvironment());
        QVERIFY(!request.reply);
        QVERIFY(request.station);
        HeadlessOptions expected;
        expected.imagePath = QStringLiteral("/tmp/a.hex");
        expected.once = true;
        expected.ports = QStringList{"/dev/ttyACM0", "/dev/ttyACM1"};
        expected.retries = 3;
        expected.recordFolder = QStringLiteral("/tmp/records");
        expected.stationName = QStringLiteral("Line 3");
        expected.json = true;
        QVERIFY(*request.station == expected);
    }

    // The tree slots are read from, for the window and the station alike; a folder that is not there is
    // refused rather than leaving every slot unknown; the help never offers it.
    void aSysfsRootIsReadForTheWindowAndTheStation_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("refusal"); // empty: taken
        const QString here = QDir::currentPath();
        QTest::newRow("the window") << QStringList{"--sysfs-root", here} << false << QString();
        QTest::newRow("the station") << QStringList{"--station", "--image", "a.hex", "--sysfs-root", here}
                                     << true << QString();
        QTest::newRow("a relative folder") << QStringList{"--sysfs-root", "."} << false << QString();
        QTest::newRow("no such folder") << QStringList{"--sysfs-root", "/nonexistent/sys"} << false
                                        << "--sysfs-root needs a folder: /nonexistent/sys is none\n";
        QTest::newRow("a file") << QStringList{"--station", "--image", "a.hex", "--sysfs-root",
                                               QStringLiteral(VANTREL_APP_EXECUTABLE)}
                                << true
                                << "--sysfs-root needs a folder: " VANTREL_APP_EXECUTABLE " is none\n";
        QTest::newRow("empty") << QStringList{"--sysfs-root", ""} << false
                               << "--sysfs-root needs a folder:  is none\n";
    }

    void aSysfsRootIsReadForTheWindowAndTheStation()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, station);
        QFETCH(QString, refusal);
        arguments.prepend(QStringLiteral("vantrel-firmware-uploader"));
        QProcessEnvironment withDisplay;
        withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        const CommandLineRequest request = readCommandLine(arguments, withDisplay);
        if (!refusal.isEmpty()) {
            QVERIFY(request.reply);
            QCOMPARE(request.reply->text, refusal);
            QCOMPARE(request.reply->exitCode, 2);
            QVERIFY(request.reply->toStandardError);
            QCOMPARE(request.sysRoot, QString());
            return;
        }
        QVERIFY2(!request.reply, qPrintable(request.reply ? request.reply->text : QString()));
        QCOMPARE(request.station.has_value(), station);
        QCOMPARE(request.sysRoot, QDir::currentPath());
        const CommandLineRequest help = readCommandLine({"vantrel-firmware-uploader", "--help"}, withDisplay);
        QVERIFY(help.reply);
        QVERIFY2(!help.reply->text.contains(QStringLiteral("sysfs")), qPrintable(help.reply->text));
        QCOMPARE(readCommandLine({"vantrel-firmware-uploader"}, withDisplay).sysRoot, QString());
    }

    void withoutADisplayTheWindowIsRefusedWithTheWayOut_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << true;
        QTest::newRow("X11") << QStringList{"DISPLAY=:0"} << QStringList{} << false;
        QTest::newRow("Wayland") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QStringList{} << false;
        QTest::newRow("a platform given")
            << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{} << false;
        QTest::newRow("-platform given") << QStringList{} << QStringList{"-platform", "offscreen"} << false;
    }

    void withoutADisplayTheWindowIsRefusedWithTheWayOut()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, arguments);
        QFETCH(bool, refused);
        QProcessEnvironment given;
        for (const QString& variable : environment)
            given.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        arguments.prepend(QStringLiteral("vantrel-firmware-uploader"));
        const CommandLineRequest request = readCommandLine(arguments, given);
        QCOMPARE(request.reply.has_value(), refused);
        if (refused) {
            QCOMPARE(request.reply->exitCode, 1);
            QVERIFY(request.reply->toStandardError);
            QCOMPARE(request.reply->text, noDisplaySentence);
        }
    }

    void programRefusesAnUnknownOptionWithTheUsage()
    {
        const Run run = runApplication({QStringLiteral("--bogus")});
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.standardError.startsWith(QStringLiteral("Unknown option 'bogus'.\nUsage: ")),
                 qPrintable(run.standardError));
        QCOMPARE(run.standardOutput, QString());
    }

    void programWithoutADisplaySaysSoAndHowToRunWithoutOne()
    {
        QProcessEnvironment environment = withoutDisplay();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Run run = runApplication({}, environment);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, noDisplaySentence);
        QCOMPARE(run.standardOutput, QString());
    }

    void programPrintsItsVersionWithoutADisplay()
    {
        const Run run = runApplication({QStringLiteral("--version")});
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, versionLine() + u'\n');
        QCOMPARE(run.standardError, QString());
    }

    void theSameEnvironmentCannotOpenTheWindow()
    {
        // The control for the test above: without --version the program needs a display there.
        const Run run = runApplication({});
        QVERIFY(run.status == QProcess::CrashExit || run.exitCode != 0);
        QVERIFY2(run.standardError.contains(QStringLiteral("platform plugin")),
                 qPrintable(run.standardError));
        QCOMPARE(run.standardOutput, QString());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
