/*
 * Checks how a command line becomes a request, on two levels. Most tests call readCommandLine
 * inside the test process with an argument list and an environment built for the case, then
 * compare the reply, the station options, the job path or the sysfs root it returns. The last four
 * start the built executable through runApplication and judge how it ended and what it wrote to
 * each output stream. Table-driven tests take their rows from the slot with the same name plus
 * _data; those rows hold only what follows the program name, which the test body puts in front.
 */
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
    // Starts from the real environment so that whatever the program needs to start, such as
    // library search paths, stays in place; only the display settings change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Naming a platform also counts as a choice to readCommandLine, which then does not refuse the
    // window for want of a display. The program goes on to Qt, which fails to load xcb.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// What a finished run left behind. The exit code means something only after a normal exit, so the
// tests compare status before exitCode.
struct Run
{
    QProcess::ExitStatus status;
    int exitCode;
    QString standardOutput;
    QString standardError;
};

// The whole text with its final newline, as it is compared for equality both with the reply of
// readCommandLine and with the standard error of the real program.
const QString noDisplaySentence = QStringLiteral(
    "vantrel-firmware-uploader needs a graphical session (no display was found); --station runs "
    "the station without one.\n");

// Runs the built program to its end and returns only then, so a test can compare complete output.
// The environment given replaces the inherited one as a whole.
Run runApplication(const QStringList& arguments, const QProcessEnvironment& environment = withoutDisplay())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The run without arguments aborts; it leaves no core file behind.
    process.setChildProcessModifier([] {
        // Runs in the child between fork and exec. The limit survives exec and so holds for the
        // program, while the test process keeps its own. Only calls allowed after a fork belong
        // here.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start(QStringLiteral(VANTREL_APP_EXECUTABLE), arguments);
    // qFatal ends the whole test program without running destructors, so a hanging child is first
    // killed and waited for; otherwise it would outlive the test.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        qFatal("the application did not end within 20 s");
    }
    // Both streams are read after the end of the process, when everything it wrote has been
    // collected.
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
        // The version macro must expand to a string literal, as it is joined to the name at
        // compile time. The comparison accepts whatever the macro holds; the pattern after it also
        // demands one word, a space and three numbers with dots, such as "name 1.2.3".
        QCOMPARE(versionLine(), QStringLiteral("vantrel-firmware-uploader " VANTREL_PROJECT_VERSION));
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\S+ \\d+\\.\\d+\\.\\d+$")).match(versionLine()).hasMatch());
    }

    // Each row gives the beginning of the expected reply, not all of it. Where no reply is
    // expected, the exit code and the stream are mere fillers, since the test returns before
    // comparing them.
    void repliesOnlyToItsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("toStandardError");
        QTest::addColumn<QString>("replyBegins"); // empty: no reply, the window starts

        const QString version = versionLine() + u'\n';
        // Appended to an error sentence, this demands that the usage follows it at once, with
        // nothing in between. It also switches on the checks of the option list in the test body.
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
        // Here option and value are one word, so it has to be recognised by the part before the
        // equals sign.
        QTest::newRow("Qt's option with =") << QStringList{"-style=fusion"} << 0 << false << QString();
        QTest::newRow("a file name") << QStringList{"firmware.hex"} << 0 << false << QString();
        QTest::newRow("an unknown option")
            << QStringList{"--bogus"} << 2 << true << "Unknown option 'bogus'.\n" + usage;
        // --once alone does not make the command complete: a station needs something to upload,
        // and the sentence names both ways to give it.
        QTest::newRow("--station without an image")
            << QStringList{"--station", "--once"} << 2 << true
            << "--station needs the image to upload: --image PATH (or a job: --job FILE)\n" + usage;
        // The station's own retry of a job goes no further than the window's.
        for (const char* count : {"many", "-1", "4"})
            QTest::addRow("--retries %s", count)
                << QStringList{"--station", "--image", "a.hex", "--retries", count} << 2 << true
                << "--retries takes a count from 0 to 3\n" + usage;
        // A name made of a single space counts as no name.
        QTest::newRow("--station-name without a name")
            << QStringList{"--station", "--image", "a.hex", "--station-name", " "} << 2 << true
            << "--station-name needs a name\n" + usage;
        // The common start of the serial number rows: a complete station command plus an address.
        // Each row adds the rest but leaves out or spoils one thing, so the refusal can only be
        // about that.
        const QStringList serial{"--station", "--image", "a.hex", "--serial-address", "0x3D000"};
        QTest::newRow("--serial-address without a format")
            << serial + QStringList{"--serial-first", "1", "--serial-last", "2"} << 2 << true
            << "Serial numbers need --serial-address ADDR and --serial-format uint32le|ascii\n" + usage;
        // The opposite of the row before: the format is there, but nothing says which numbers to
        // hand out.
        QTest::newRow("--serial-format without a pool")
            << serial + QStringList{"--serial-format", "uint32le"} << 2 << true
            << "Serial numbers need --serial-first N and --serial-last N, or --serial-file PATH\n" + usage;
        // The range 5 to 4 holds no number. The sentence repeats both ends, so the operator sees
        // which values were read.
        QTest::newRow("--serial-first after --serial-last")
            << serial +
                   QStringList{"--serial-format", "uint32le", "--serial-first", "5", "--serial-last", "4"}
            << 2 << true << "--serial-first (5) is greater than --serial-last (4)\n" + usage;
        // Written out in full because it needs another address than the shared start. 0x3E000 is
        // the first address of the bootloader, so this tests the boundary itself; the 0x3D000 of
        // the other rows lies 4096 bytes below and passes this check.
        QTest::newRow("--serial-address in the bootloader")
            << QStringList{"--station", "--image",         "a.hex",    "--serial-address",
                           "0x3E000",   "--serial-format", "uint32le", "--serial-first",
                           "1",         "--serial-last",   "2"}
            << 2 << true
            << "The serial number's address 0x3E000 reaches into the bootloader (from 0x3E000).\n" + usage;
        // The last number decides: 1 would fit in two digits, but 100 needs three, so the range is
        // refused before any board gets a number.
        QTest::newRow("--serial-width too narrow")
            << serial + QStringList{"--serial-format", "ascii", "--serial-width", "2",
                                    "--serial-first",  "1",     "--serial-last",  "100"}
            << 2 << true << "--serial-last (100) does not fit in 2 digits\n" + usage;
        // The second character of the prefix lies outside ASCII, while the width and the range are
        // fine.
        QTest::newRow("--serial-prefix not printable")
            << serial + QStringList{"--serial-format", "ascii", "--serial-width", "4",
                                    "--serial-prefix", "Nº",    "--serial-first", "1",
                                    "--serial-last",   "2"}
            << 2 << true << "--serial-prefix must be printable ASCII\n" + usage;
        // The number is spelled as a word, which must be refused rather than read as 0.
        QTest::newRow("--serial-first not a number")
            << serial +
                   QStringList{"--serial-format", "uint32le", "--serial-first", "one", "--serial-last", "2"}
            << 2 << true << "--serial-first takes a whole number\n" + usage;
        // The pattern has six characters and its parenthesis is never closed. That shows only at
        // the end, hence the position 7, one past the last character.
        QTest::newRow("--check-pattern that is no regular expression")
            << QStringList{"--station", "--image", "a.hex", "--check-pattern", "FW-(OK"} << 2 << true
            << "--check-pattern: The boot check's pattern \"FW-(OK\" is not a valid regular expression: "
               "missing "
               "closing parenthesis (at character 7).\n" +
                   usage;
        QTest::newRow("--check-pattern empty")
            << QStringList{"--station", "--image", "a.hex", "--check-pattern", ""} << 2 << true
            << "--check-pattern: The boot check's pattern is empty: it needs the text the board prints when "
               "it "
               "runs.\n" +
                   usage;
        // 0 and 601 lie just outside the range 1 to 600, and "ten" is no number at all; one
        // sentence answers all three. The value is part of the row's name, so a failure tells
        // which one it was.
        for (const char* seconds : {"0", "601", "ten"})
            QTest::addRow("--check-seconds %s", seconds)
                << QStringList{"--station", "--image",         "a.hex", "--check-pattern",
                               "OK",        "--check-seconds", seconds}
                << 2 << true << "--check-seconds takes a number of seconds from 1 to 600\n" + usage;
        QTest::newRow("--check-baud too low")
            << QStringList{"--station", "--image", "a.hex", "--check-pattern", "OK", "--check-baud", "12"}
            << 2 << true << "--check-baud takes a baud rate from 300 to 2000000\n" + usage;
        // A time limit without a pattern has nothing to wait for, so it is refused instead of
        // being silently ignored.
        QTest::newRow("--check-seconds without a pattern")
            << QStringList{"--station", "--image", "a.hex", "--check-seconds", "5"} << 2 << true
            << "--check-seconds and --check-baud go with --check-pattern\n" + usage;
        // Two sources for the image would leave it open which one is uploaded, so the pair is
        // refused rather than ranked.
        QTest::newRow("--image with --job")
            << QStringList{"--station", "--job", "line.vfjob", "--image", "a.hex"} << 2 << true
            << "--image cannot be given with --job: the job names its image\n" + usage;
        QTest::newRow("--port without --once")
            << QStringList{"--station", "--image", "a.hex", "--port", "/dev/ttyACM0"} << 2 << true
            << "--port chooses boards for --once; station mode takes every board plugged in\n" + usage;
        // A password in the connection is refused before anything connects, and never repeated.
        QTest::newRow("--fleet with a password")
            << QStringList{"--station", "--image", "a.hex", "--fleet", "postgresql://station:s3cret@db/p"} << 2
            << true << "--fleet: The fleet store's connection holds a password. A password belongs in PostgreSQL's";
        // From here on the replies are expected without the usage, so the checks of the option
        // list do not run for these rows.
        QTest::newRow("--fleet for the window")
            << QStringList{"--fleet", "postgresql://station@db/p"} << 2 << true
            << "--fleet goes with --station or --fleet-report; the window's fleet store is chosen in Station > "
               "Fleet Store...\n";
        QTest::newRow("--fleet-report without --fleet")
            << QStringList{"--fleet-report"} << 2 << true << "--fleet-report needs the fleet store: --fleet CONNECTION\n";
        // The rejected word is repeated in the sentence, next to the form that is expected.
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
        // A default-constructed environment is empty, so the result does not depend on the
        // machine. It needs a display, because otherwise the rows that start the window would get
        // the reply about the missing display.
        QProcessEnvironment withDisplay;
        withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        const CommandLineRequest request = readCommandLine(arguments, withDisplay);
        // Holds for every row, also those with --station: each of them is refused, and a refused
        // command must not carry station options that could still be run.
        QVERIFY(!request.station);
        const std::optional<CommandLineReply>& reply = request.reply;
        // A reply must be there exactly when the row expects one. For the row "nothing" the
        // beginning is empty, so any reply at all fails here.
        QCOMPARE(reply.has_value(), !replyBegins.isEmpty());
        if (!reply)
            return;
        QCOMPARE(reply->exitCode, exitCode);
        QCOMPARE(reply->toStandardError, toStandardError);
        QVERIFY2(reply->text.startsWith(replyBegins), qPrintable(reply->text));
        // Covers the help and the refusals that end with the usage: whoever mistypes an option
        // gets the same complete list as with --help.
        if (replyBegins.contains(QStringLiteral("Usage"))) {
            for (const char* option :
                 {"--version", "--help", "--station", "--image", "--job", "--once", "--port", "--station-name",
                  "--json", "--check-pattern", "--check-seconds", "--check-baud", "--serial-address"})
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
        // The environment is empty, so there is no display either. That no reply comes back shows
        // that --station is not subject to the display check.
        const CommandLineRequest request = readCommandLine({"vantrel-firmware-uploader",
                                                            "--station",
                                                            "--image",
                                                            "/tmp/a.hex",
                                                            "--once",
                                                            "--port",
                                                            "/dev/ttyACM0",
                                                            "--port",
                                                            "/dev/ttyACM1",
                                                            "--retries",
                                                            "3",
                                                            "--record",
                                                            "/tmp/records",
                                                            "--station-name",
                                                            "Line 3",
                                                            "--json",
                                                            "--check-pattern",
                                                            "^FW-OK serial={serial}$",
                                                            "--check-seconds",
                                                            "20",
                                                            "--check-baud",
                                                            "57600"},
                                                           QProcessEnvironment());
        QVERIFY(!request.reply);
        // A failed QVERIFY leaves the test function, so the optional is dereferenced further down
        // only when it holds a value.
        QVERIFY(request.station);
        // Starts from the defaults and sets just what the command line asked for. The comparison
        // is with the options as a whole, so every option given needs its line here.
        HeadlessOptions expected;
        expected.imagePath = QStringLiteral("/tmp/a.hex");
        expected.once = true;
        // --port may be repeated; the ports are collected in the order given instead of the last
        // one winning.
        expected.ports = QStringList{"/dev/ttyACM0", "/dev/ttyACM1"};
        expected.retries = 3;
        // Kept apart from the count itself: it says that --retries was on the command line,
        // whatever its value.
        expected.retriesGiven = true;
        expected.recordFolder = QStringLiteral("/tmp/records");
        expected.stationName = QStringLiteral("Line 3");
        expected.json = true;
        // Pattern, seconds and baud rate, in this order. The {serial} placeholder must come
        // through unchanged, as no serial number is known when the command line is read.
        expected.bootCheck = BootCheckSettings{"^FW-OK serial={serial}$", 20, 57600};
        QVERIFY(*request.station == expected);
    }

    void serialNumberOptionsAreRead()
    {
        // With a width of 8, 99999999 is the largest last number that fits, so this also tests the
        // upper edge of the width check.
        const CommandLineRequest request =
            readCommandLine({"vantrel-firmware-uploader", "--station", "--image", "/tmp/a.hex",
                             "--serial-address", "0x3D000", "--serial-format", "ascii", "--serial-width", "8",
                             "--serial-prefix", "VT-", "--serial-first", "1", "--serial-last", "99999999"},
                            QProcessEnvironment());
        // The message may be built even when the check passes, so it looks whether there is a
        // reply before reading its text.
        QVERIFY2(!request.reply, qPrintable(request.reply ? request.reply->text : QString()));
        // Two optionals in a row: the station options, and within them the serial numbers. The
        // order of the operands keeps the second from being read through an empty first.
        QVERIFY(request.station && request.station->serialNumbers);
        SerialNumberScheme expected;
        expected.address = 0x3D000;
        expected.format = SerialNumberScheme::Format::Ascii;
        expected.width = 8;
        expected.prefix = QStringLiteral("VT-");
        expected.first = 1;
        expected.last = 99999999;
        QVERIFY(*request.station->serialNumbers == expected);

        // The same address in decimal: 249856 is 61 * 4096, that is 0x3D000. The numbers come from
        // a file here, so neither --serial-first nor --serial-last is needed.
        const CommandLineRequest fromFile = readCommandLine(
            {"vantrel-firmware-uploader", "--station", "--image", "/tmp/a.hex", "--serial-address", "249856",
             "--serial-format", "uint32le", "--serial-file", "numbers.txt"},
            QProcessEnvironment());
        QVERIFY(fromFile.station && fromFile.station->serialNumbers);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(fromFile.station->serialNumbers->address, quint32(0x3D000));
        // Relative to where the command was given.
        QCOMPARE(fromFile.station->serialNumbers->numberFile,
                 QDir::current().absoluteFilePath("numbers.txt"));
    }

    void jobAndTheFlagsBesideItAreRead()
    {
        const CommandLineRequest request =
            readCommandLine({"vantrel-firmware-uploader", "--station", "--job", "/srv/line.vfjob",
                             "--retries", "2", "--record", "/tmp/records", "--station-name", "Line 3"},
                            QProcessEnvironment());
        QVERIFY(request.station);
        HeadlessOptions expected;
        expected.jobPath = QStringLiteral("/srv/line.vfjob");
        expected.retries = 2;
        expected.retriesGiven = true;
        expected.recordFolder = QStringLiteral("/tmp/records");
        expected.stationName = QStringLiteral("Line 3");
        // Each entry is an option and its value joined by a space. --station and --job are not
        // among them: the list holds what was added beside the job.
        expected.givenBesideJob =
            QStringList{"--retries 2", "--record /tmp/records", "--station-name Line 3"};
        QVERIFY(*request.station == expected);

        // Without --station the window opens the job.
        QProcessEnvironment withDisplay;
        // Without --station the display check applies, so this request needs a display to get
        // through.
        withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        const CommandLineRequest window =
            readCommandLine({"vantrel-firmware-uploader", "--job", "/srv/line.vfjob"}, withDisplay);
        // Neither a reply nor station options means that the window starts. The job's path is then
        // read from the request itself, not from station options.
        QVERIFY(!window.reply && !window.station);
        QCOMPARE(window.jobPath, QStringLiteral("/srv/line.vfjob"));
    }

    // A section given beside a job replaces the job's; the first line echoes it as the run takes it (a
    // number file as the full path the run reads).
    void sectionsBesideAJobAreEchoedAsTheyAreTaken()
    {
        const CommandLineRequest request = readCommandLine(
            {"vantrel-firmware-uploader", "--station", "--job", "/srv/line.vfjob", "--serial-address",
             "0x3D000", "--serial-format", "uint32le", "--serial-file", "numbers.txt", "--check-pattern",
             "^ok {serial}$", "--check-baud", "57600", "--fleet", "host=db.line.local dbname=production"},
            QProcessEnvironment());
        QVERIFY2(!request.reply, qPrintable(request.reply ? request.reply->text : QString()));
        QVERIFY(request.station);
        // Worked out from the current folder of the test process, which is what readCommandLine
        // resolves the relative name against.
        const QString numbers = QDir::current().absoluteFilePath("numbers.txt");
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(request.station->givenBesideJob,
                 (QStringList{"--serial-address 0x3D000", "--serial-format uint32le",
                              "--serial-file " + numbers, "--check-pattern ^ok {serial}$",
                              "--check-baud 57600", "--fleet host=db.line.local dbname=production"}));
        QVERIFY(request.station->serialNumbers);
        QCOMPARE(request.station->serialNumbers->numberFile, numbers);
        // --check-seconds was not given, so the default fills the gap. The echo above does not
        // list it, since it repeats only what was on the command line.
        QCOMPARE(request.station->bootCheck,
                 std::optional(BootCheckSettings{QStringLiteral("^ok {serial}$"),
                                                 BootCheckSettings::defaultSeconds, 57600}));
        // The second member stays empty because no --station-name was given.
        QCOMPARE(
            request.station->fleetStore,
            std::optional(FleetStoreSettings{QStringLiteral("host=db.line.local dbname=production"), {}}));

        // Without a job there is nothing to echo them beside.
        const CommandLineRequest withImage = readCommandLine(
            {"vantrel-firmware-uploader", "--station", "--image", "/tmp/a.hex", "--check-pattern", "^ok$"},
            QProcessEnvironment());
        QVERIFY(withImage.station);
        // The boot check is taken here as well, yet the list stays empty because it depends on the
        // job and not on the options.
        QCOMPARE(withImage.station->givenBesideJob, QStringList());
    }

    // The tree slots are read from, for the window and the station alike; a folder that is not there is
    // refused rather than leaving every slot unknown; the help never offers it.
    void aSysfsRootIsReadForTheWindowAndTheStation_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("refusal"); // empty: taken
        // The current folder exists on every machine, so the test needs no real sysfs tree: only
        // the existence of the folder is tested, not what is in it.
        const QString here = QDir::currentPath();
        QTest::newRow("the window") << QStringList{"--sysfs-root", here} << false << QString();
        QTest::newRow("the station") << QStringList{"--station", "--image", "a.hex", "--sysfs-root", here}
                                     << true << QString();
        // Accepted rows are all compared with the absolute current path, so "." passes only if it
        // has been made absolute.
        QTest::newRow("a relative folder") << QStringList{"--sysfs-root", "."} << false << QString();
        QTest::newRow("no such folder") << QStringList{"--sysfs-root", "/nonexistent/sys"} << false
                                        << "--sysfs-root needs a folder: /nonexistent/sys is none\n";
        // The program's own executable serves as a path that exists but is no folder, so checking
        // for existence alone would not be enough.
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
        // Without a display the window rows would be refused for that reason, and the sentence
        // about the folder could not be told from it.
        withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        const CommandLineRequest request = readCommandLine(arguments, withDisplay);
        if (!refusal.isEmpty()) {
            QVERIFY(request.reply);
            QCOMPARE(request.reply->text, refusal);
            QCOMPARE(request.reply->exitCode, 2);
            QVERIFY(request.reply->toStandardError);
            // A refused folder must not stay in the request, where a caller might still use it.
            QCOMPARE(request.sysRoot, QString());
            return;
        }
        QVERIFY2(!request.reply, qPrintable(request.reply ? request.reply->text : QString()));
        QCOMPARE(request.station.has_value(), station);
        QCOMPARE(request.sysRoot, QDir::currentPath());
        const CommandLineRequest help = readCommandLine({"vantrel-firmware-uploader", "--help"}, withDisplay);
        QVERIFY(help.reply);
        QVERIFY2(!help.reply->text.contains(QStringLiteral("sysfs")), qPrintable(help.reply->text));
        // Without the option the root stays empty, which leaves the choice of the tree to whoever
        // uses the request.
        QCOMPARE(readCommandLine({"vantrel-firmware-uploader"}, withDisplay).sysRoot, QString());
    }

    void withoutADisplayTheWindowIsRefusedWithTheWayOut_data()
    {
        // One column holds any number of variables this way; the test body splits them at the
        // first equals sign.
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refused");
        // The only refused row. In the others a display is set, or a platform is named by variable
        // or by option, and each of these alone is enough.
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
        // The first section is the name, and everything after the first equals sign is the value:
        // "DISPLAY=:0" becomes DISPLAY and ":0". A value with an equals sign of its own would stay
        // whole.
        for (const QString& variable : environment)
            given.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        arguments.prepend(QStringLiteral("vantrel-firmware-uploader"));
        const CommandLineRequest request = readCommandLine(arguments, given);
        QCOMPARE(request.reply.has_value(), refused);
        if (refused) {
            // 1 stands apart from the 2 of a wrong command line: the arguments were fine, the
            // surroundings were not.
            QCOMPARE(request.reply->exitCode, 1);
            QVERIFY(request.reply->toStandardError);
            QCOMPARE(request.reply->text, noDisplaySentence);
        }
    }

    void programRefusesAnUnknownOptionWithTheUsage()
    {
        // Runs without a display, so this also shows that the refusal comes before anything that
        // needs one.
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
        // The platform set by withoutDisplay would count as a choice and skip the refusal; the run
        // would then abort in Qt, as in the last test. With it removed, the program itself has to
        // notice the missing display.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Run run = runApplication({}, environment);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        // Equality, not just the beginning: a message from Qt before or after the sentence would
        // fail the test.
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
        // Qt normally aborts when no platform can be loaded, which counts as a crash; an ordinary
        // exit with an error code is accepted too.
        QVERIFY(run.status == QProcess::CrashExit || run.exitCode != 0);
        // Ties the failure to the missing display. Without this check, a program that fails for
        // some other reason would pass as the control.
        QVERIFY2(run.standardError.contains(QStringLiteral("platform plugin")),
                 qPrintable(run.standardError));
        QCOMPARE(run.standardOutput, QString());
    }
};

// Creates only a QCoreApplication, so the tests themselves run on a machine without a display. The
// moc file has to be included because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
