#include "FakeHome.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "StationFixture.h"
#include "Transcript.h"
#include "boards/FirmwareUpload.h"
#include "boards/PortLock.h"
#include "boards/UploadCommand.h"
#include "core/ConsoleLog.h"
#include "exec/ShellQuoting.h"
#include "station/AlertPolicy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

namespace {
// Stands for an error that was there before the upload. Rows that expect no new error carry it as
// their error message, and outcome() falls back to it when the alerts hold none, so one comparison
// serves both kinds of row.
const QString previousError = QStringLiteral("an earlier failure");
const QString port = QStringLiteral("/dev/ttyACM0");
// The transcript is compared after maskTimestamps(), which leaves "[T] " where a timestamp stood.
// The port and file name are spelled out here, so a change to `port` or `image` has to be made
// here too.
const QString startLines = QStringLiteral("[T] \n=== Starting Upload ===\n"
                                          "[T] Port: /dev/ttyACM0\n"
                                          "[T] Firmware: blink v2 (final).hex\n"
                                          "[T] Board: arduino:avr:mega:cpu=atmega2560\n");

// The alert a row of outcome() expects. Having one value per row also states that the alerts
// exclude one another: outcome() checks that the other two are absent.
enum Alert
{
    NoAlert,
    CoreAlert,
    ArchitectureAlert,
    ErrorAlert
};
} // namespace

// Lets the enum be stored in a test data column and fetched again. The macro has to stand at
// global scope, which is why it comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Alert)

class FirmwareUploadTest : public QObject
{
    Q_OBJECT

    // The chosen image, in a folder with an awkward name, as the firmware picker lists it.
    QTemporaryDir m_scratch;
    // Members are initialised in the order they are declared, and this chain depends on it: the
    // folder needs m_scratch, the image needs the folder, the console needs the transcript, and
    // the upload needs the console and the ports.
    const QString m_folder = m_scratch.path() + QStringLiteral("/fw  folder");
    const QString image = m_folder + QStringLiteral("/blink v2 (final).hex");
    ConsoleTranscript m_state;
    ConsoleLog m_console{m_state};
    // The upload and the tests share this object, so a lock that a test takes in lockFolder() is
    // the very one the upload meets.
    const std::shared_ptr<const PortSystem> m_ports = std::make_shared<OpenPorts>();
    // One upload object serves many tests and rows, so it must be able to start again after an
    // earlier run has succeeded, failed or been cancelled.
    FirmwareUpload m_upload{m_console, RunLimits{}, m_ports};
    // The path handed to start(). init() sets it back to `image`; a test that wants another file
    // changes it before uploading.
    QString m_image;
    // Empty until finished has arrived, which is how the waiting loops know that the upload is
    // over.
    std::optional<UploadResult> m_result;
    // What the operator is told when this upload is the single upload of a round.
    AlertPolicy::Alerts m_alerts;

    // Starts the upload and returns once it has reported. The handler computes the alerts from the
    // same result it stores, so m_result and m_alerts belong together. A failed check in here
    // returns from this helper, not from the test that called it.
    void waitFor(FirmwareUpload& upload)
    {
        m_result.reset();
        // The connection ends with this object when the function returns. Without it, m_upload
        // would collect one more handler with each call.
        const QObject context;
        connect(&upload, &FirmwareUpload::finished, &context, [this](const UploadResult& result) {
            m_result = result;
            m_alerts =
                AlertPolicy::alertsFor(AlertPolicy::Round::Single, {{port, result, QString(), true}}, false);
        });
        upload.start({m_image, port, nullptr, {}});
        // This holds for refused uploads too, such as a missing image or a port that is gone:
        // start() must not report them before it returns, but later through the event loop.
        QVERIFY(upload.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 20000);
        QVERIFY(!upload.isRunning());
    }
    void uploadAndWait() { waitFor(m_upload); }

private Q_SLOTS:
    // Fixes the default locale, so text formatted through it does not vary with the machine's
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Qt Test calls this before each test function and each data row. The image is written anew
    // because aRefusedImageOrAGonePortNeverStartsTheTool() overwrites it with bad content. The
    // file is closed, and so flushed, when `file` goes out of scope.
    void init()
    {
        QDir().mkpath(m_folder);
        QFile file(image);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(smallestImage);
        m_state.setConsoleOutput(QString());
        m_image = image;
        m_alerts = {};
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("afterStart"); // the transcript after the four start lines
        QTest::addColumn<Alert>("alert");
        QTest::addColumn<QString>("errorMessage");

        // Builds a script that writes the text and a line break to standard error and exits with
        // 1. The quoting keeps the apostrophes in 'arduino:avr' intact, and passing the text as an
        // argument to %s keeps printf from reading it as a format.
        const auto failing = [](const QString& stderrText) {
            return QStringLiteral("printf '%s\\n' ") + shellQuoted(stderrText) +
                   QStringLiteral(" >&2; exit 1");
        };
        // The text shows twice: once as the tool writes it, once as the reason. The reason still
        // has the line break the tool printed, and the log entry adds its own, hence the two at
        // the end.
        const auto failedWith = [](const QString& stderrText) {
            return "[T] " + stderrText + "\n[T] \n=== Upload Failed ===\n[T] Error: " + stderrText + "\n\n";
        };
        const QString coreMissing = QStringLiteral(
            "Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is not installed");
        const QString lowerCpu = QStringLiteral("fork/exec avrdude: bad CPU type in executable");
        const QString upperCpu = QStringLiteral("fork/exec avrdude: Bad CPU type in executable");

        // The output is logged as it arrives and once more as a whole when the tool has ended.
        // That second copy keeps its own final line break and the entry adds another, which gives
        // the blank line before the closing banner.
        QTest::newRow("success")
            << "echo 'avrdude: 253952 bytes of flash written'; echo 'avrdude done.  Thank you.'"
            << "[T] avrdude: 253952 bytes of flash written\navrdude done.  Thank you.\n"
               "[T] avrdude: 253952 bytes of flash written\navrdude done.  Thank you.\n\n"
               "[T] \n=== Upload Complete ===\n"
            << NoAlert << previousError;
        QTest::newRow("core missing")
            << failing(coreMissing) << failedWith(coreMissing) << CoreAlert << previousError;
        QTest::newRow("bad CPU type")
            << failing(lowerCpu) << failedWith(lowerCpu) << ArchitectureAlert << previousError;
        QTest::newRow("Bad CPU type")
            << failing(upperCpu) << failedWith(upperCpu) << ArchitectureAlert << previousError;
        // The message matches both causes. The missing core must win, so the order in which the
        // causes are tested matters.
        QTest::newRow("core missing wins over CPU type")
            << failing(coreMissing + " / " + upperCpu) << failedWith(coreMissing + " / " + upperCpu)
            << CoreAlert << previousError;
        // "bad CPU type" and "Bad CPU type" are recognised, but this spelling is not, so a match
        // that ignores case altogether would break this row.
        QTest::newRow("CPU words in capitals only") << failing("BAD CPU TYPE") << failedWith("BAD CPU TYPE")
                                                    << ErrorAlert << "Upload failed: BAD CPU TYPE\n";
        // Naming the core is not enough to count as a missing core. The advice after the message
        // belongs to the alert alone: the expected transcript ends with the tool's own words.
        QTest::newRow("core named but not missing")
            << failing("arduino:avr: programmer is not responding")
            << failedWith("arduino:avr: programmer is not responding") << ErrorAlert
            << "Upload failed: arduino:avr: programmer is not responding\n\nCheck that the chosen port is "
               "the "
               "board's, that the USB cable is plugged in firmly and carries data, and that the board is an "
               "Arduino Mega 2560. Then press the board's reset button and upload again.";
        // The words for a missing core are matched with their case, so this text stays a plain
        // error.
        QTest::newRow("core words in other case")
            << failing("Arduino:AVR Not Installed") << failedWith("Arduino:AVR Not Installed") << ErrorAlert
            << "Upload failed: Arduino:AVR Not Installed\n";
        // Standard output names the missing core, yet the cause is sought on standard error alone.
        // As that is empty, the exit code becomes the reason, and with no line break of its own it
        // leaves no blank line behind.
        QTest::newRow("non-zero exit, empty stderr, cause only on stdout")
            << "echo \"Platform 'arduino:avr' not installed\"; exit 2"
            << "[T] Platform 'arduino:avr' not installed\n"
               "[T] Platform 'arduino:avr' not installed\n\n"
               "[T] \n=== Upload Failed ===\n"
               "[T] Error: Command failed with exit code 2\n"
            << ErrorAlert << "Upload failed: Command failed with exit code 2";
    }

    void outcome()
    {
        QFETCH(QString, tool);
        QFETCH(QString, afterStart);
        QFETCH(Alert, alert);
        QFETCH(QString, errorMessage);

        FakeHome home;
        home.writeTool(tool);
        uploadAndWait();

        QCOMPARE(maskTimestamps(m_state.consoleOutput()), startLines + afterStart);
        QCOMPARE(m_alerts.coreMissing, alert == CoreAlert);
        QCOMPARE(m_alerts.architectureMismatch, alert == ArchitectureAlert);
        QCOMPARE(m_alerts.error.has_value(), alert == ErrorAlert);
        // With no error alert, value_or() yields previousError, which is what the rows without
        // ErrorAlert list.
        QCOMPARE(m_alerts.error.value_or(previousError), errorMessage);
    }

    void toolGetsNineArguments()
    {
        FakeHome home;
        // printf repeats its format for each argument, so the count comes first and then the
        // words, each in its own brackets. A path with spaces that had been split would show as
        // extra brackets and a count above 9.
        home.writeTool(QStringLiteral("sleep 0.3; printf '<%s>' \"$#\" \"$@\""));
        uploadAndWait();

        // The tool gets a private copy named as it expects: the name without its last extension, then .hex.
        const QString staged =
            QDir::tempPath() + QStringLiteral("/vantrel-upload-XXXXXX/blink v2 (final).hex");
        const QString arguments = "<9><upload><-v><-t><-p><" + port + "><-i><" + staged +
                                  "><--fqbn><arduino:avr:mega:cpu=atmega2560>";
        // The folder of the private copy ends in six characters that differ from run to run. They
        // are masked so that the whole transcript can be compared.
        const QString transcript = maskTimestamps(m_state.consoleOutput())
                                       .replace(QRegularExpression(QStringLiteral("vantrel-upload-\\w{6}")),
                                                QStringLiteral("vantrel-upload-XXXXXX"));
        QCOMPARE(transcript, startLines + "[T] " + arguments + "\n[T] " + arguments +
                                 "\n[T] \n=== Upload Complete ===\n");
    }

    void theToolGetsACopyNamedAsItExpectsAndTheFolderStaysUntouched_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("copyName");
        // The extension is rewritten in lower case while the rest of the name keeps its case, so
        // FW.HEX is handed over as FW.hex.
        QTest::newRow("upper-case extension") << "FW.HEX"
                                              << "FW.hex";
        QTest::newRow("mixed case") << "Fw.Hex"
                                    << "Fw.hex";
        // Just the last extension is taken off: "blink.v2" stays and .hex is put back, so the name
        // comes out unchanged.
        QTest::newRow("dots in the name") << "blink.v2.hex"
                                          << "blink.v2.hex";
    }

    void theToolGetsACopyNamedAsItExpectsAndTheFolderStaysUntouched()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, copyName);
        const QString chosen = m_folder + u'/' + fileName;
        QFile::copy(image, chosen);
        m_image = chosen;
        // Listed after the chosen file has been added and before the upload, so a difference later
        // on can come only from the upload.
        const QStringList folderBefore = QDir(m_folder).entryList(QDir::Files);
        FakeHome home;
        // The stand-in reads the -i file by the name it was given, and says where it was.
        home.writeTool(QStringLiteral("echo \"$7\"; cat \"$7\""));
        // The path is the seventh argument: upload, -v, -t, -p, the port, -i, then the file. cat
        // is the script's last command, so its failure would fail the upload; the "Upload
        // Complete" check below therefore proves that the copy was readable while the tool ran.
        uploadAndWait();
        const QString transcript = m_state.consoleOutput();
        QVERIFY2(transcript.contains(QStringLiteral("=== Upload Complete ===")), qPrintable(transcript));
        QVERIFY(transcript.contains(QStringLiteral(":0100000000FF")));
        // The first group is the private folder with its slash, the second the file name up to the
        // end of the line. The name may contain spaces, the folder path may not.
        const QRegularExpressionMatch copy =
            QRegularExpression(QStringLiteral("(\\S*vantrel-upload-\\w+/)(.*)\n")).match(transcript);
        QVERIFY2(copy.hasMatch(), qPrintable(transcript));
        QCOMPARE(copy.captured(2), copyName);
        QVERIFY2(!QFileInfo::exists(copy.captured(1)), "the private copy outlived the upload");
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), folderBefore);
        // The operator reads the name of the chosen file, FW.HEX for instance, not that of the
        // copy.
        QVERIFY(transcript.contains(QStringLiteral("Firmware: ") + fileName));
    }

    void anImageThatCannotBeReadFailsWithoutRunningTheTool()
    {
        FakeHome home;
        // The script would create this file, so its absence afterwards shows that the tool was
        // never started. Other tests here use the same marker.
        const QString marker = home.path() + QStringLiteral("/ran");
        home.writeTool("touch '" + marker + "'");
        m_image = m_folder + QStringLiteral("/gone.hex");
        uploadAndWait();
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(m_alerts.error);
        QVERIFY2(m_alerts.error->startsWith(QStringLiteral("Upload failed: The image cannot be uploaded: ")),
                 qPrintable(*m_alerts.error));
    }

    void aRefusedImageOrAGonePortNeverStartsTheTool_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("portThere");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad checksum")
            << QByteArray(":0100000000FE\n:00000001FF\n") << true
            << "Upload failed: The image cannot be uploaded: line 1: checksum mismatch";
        // The first record sets the upper address to 0x0003, a base of 0x30000, and the second
        // puts one byte at offset 0xE100, which gives 0x3E100. Both checksums are right, so
        // nothing but the address can cause the refusal.
        QTest::newRow("over the bootloader")
            << QByteArray(":020000040003F7\n:01E10000001E\n:00000001FF\n") << true
            << "Upload failed: The image cannot be uploaded: data at 0x3E100 would overwrite the bootloader";
        // The image is the good one, so the missing port is the sole reason to refuse.
        QTest::newRow("port gone")
            << QByteArray(smallestImage) << false
            << "Upload failed: The board at /dev/ttyACM0 is no longer connected. Detect "
               "boards again.";
    }

    void aRefusedImageOrAGonePortNeverStartsTheTool()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, portThere);
        QFETCH(QString, error);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the content to disk. The upload opens the file by its path and could
        // otherwise read it empty.
        file.close();
        FakeHome home;
        const QString marker = home.path() + QStringLiteral("/ran");
        home.writeTool("touch '" + marker + "'");
        struct GonePorts : OpenPorts
        {
            bool exists(const QString&) const override { return false; }
        };
        // m_upload is tied to m_ports, so other ports need an upload of their own. It still writes
        // to the shared console, which is why m_state can be checked below.
        FirmwareUpload upload(m_console, RunLimits{}, portThere ? m_ports : std::make_shared<GonePorts>());
        waitFor(upload);
        QVERIFY(!QFileInfo::exists(marker));
        QCOMPARE(m_alerts.error, error);
        QVERIFY(m_state.consoleOutput().contains(QStringLiteral("=== Upload Failed ===")));
        QCOMPARE(m_result->outcome, UploadOutcome::Failed);
    }

    void aBoardAnotherStationFlashesIsLeftAlone()
    {
        FakeHome home;
        const QString marker = home.path() + QStringLiteral("/ran");
        home.writeTool("touch '" + marker + "'");
        // The lock is held by the test's own process, so it has to conflict within one process as
        // well as between two. It must stay in scope until the last check.
        const FileLock otherStation = PortLock::take(port, m_ports->lockFolder());
        QVERIFY(otherStation.isHeld());
        uploadAndWait();
        QVERIFY(!QFileInfo::exists(marker));
        const QString busy =
            QStringLiteral("The board at /dev/ttyACM0 is already being flashed by another station.");
        QCOMPARE(m_result->outcome, UploadOutcome::Failed);
        QCOMPARE(m_result->error, busy);
        QCOMPARE(maskTimestamps(m_state.consoleOutput()),
                 startLines + "[T] \n=== Upload Failed ===\n[T] Error: " + busy + "\n");
        QCOMPARE(m_alerts.error, "Upload failed: " + busy);
        // The other station's lock is its own still.
        QVERIFY(otherStation.isHeld());
        // A refused upload must not release or replace a lock it does not own, so a further
        // attempt still finds the port busy.
        QCOMPARE(PortLock::take(port, m_ports->lockFolder()).state(), FileLock::State::Busy);
    }

    void theBoardIsLockedWhileTheToolRunsAndFreedWhenItEnds_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("the tool ends") << false;
        QTest::newRow("cancelled") << true;
    }

    void theBoardIsLockedWhileTheToolRunsAndFreedWhenItEnds()
    {
        QFETCH(bool, cancelled);
        FakeHome home;
        const QString running = home.path() + QStringLiteral("/running");
        // 60 seconds is longer than the 20 second wait below, so in the cancelled row only
        // cancel() can end the upload in time. One second in the other row leaves time to look at
        // the lock while the tool still runs.
        home.writeTool("touch '" + running + "'; sleep " + (cancelled ? "60" : "1"));
        const QString folder = m_ports->lockFolder();
        // The returned lock is a temporary and is let go at the end of the statement. Otherwise
        // the upload would find the port busy.
        QCOMPARE(PortLock::take(port, folder).state(), FileLock::State::Held);
        m_result.reset();
        // waitFor() cannot be used, as the lock has to be checked halfway. The context here is the
        // test object, which outlives this test, so the connection is cut by hand further down.
        connect(&m_upload, &FirmwareUpload::finished, this,
                [this](const UploadResult& result) { m_result = result; });
        m_upload.start({m_image, port, nullptr, {}});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(running), 20000);
        QCOMPARE(PortLock::take(port, folder).state(), FileLock::State::Busy);
        if (cancelled)
            m_upload.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(m_result.has_value(), 20000);
        disconnect(&m_upload, &FirmwareUpload::finished, this, nullptr);
        QCOMPARE(m_result->outcome, cancelled ? UploadOutcome::Cancelled : UploadOutcome::Done);
        // The lock must be free as soon as the result is known, whether the tool ended by itself
        // or was cancelled, so that the board can be flashed again.
        QCOMPARE(PortLock::take(port, folder).state(), FileLock::State::Held);
    }

    void aLockThatCannotBeTakenIsSaidAndTheUploadGoesOn()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("echo 'avrdude done.  Thank you.'"));
        struct NoLockFolder : OpenPorts
        {
            // Nothing can be locked in a folder that does not exist. The upload warns and goes on,
            // unlike the busy case, where it refuses.
            QString lockFolder() const override { return QStringLiteral("/nonexistent/locks"); }
        };
        FirmwareUpload upload(m_console, RunLimits{}, std::make_shared<NoLockFolder>());
        waitFor(upload);
        QCOMPARE(m_result->outcome, UploadOutcome::Done);
        const QString warning =
            "[T] Warning: /dev/ttyACM0 could not be locked (" +
            PortLock::filePathFor(port, QStringLiteral("/nonexistent/locks")) +
            ": No such file or directory), so another station could flash this board at the "
            "same time.\n";
        // The warning has to come straight after the start lines, before any output of the tool.
        // What follows it is not compared here.
        QVERIFY2(maskTimestamps(m_state.consoleOutput()).startsWith(startLines + warning),
                 qPrintable(m_state.consoleOutput()));
    }

    // A board pulled out mid-upload: avrdude fails on its port, and the port goes or the board is reported
    // unplugged only a moment later. Either way the upload reads the one reason; a port that fails with
    // the board still there keeps avrdude's own.
    void aBoardPulledOutMidUploadHasOneReason_data()
    {
        // What happens to the board once the tool has already failed; `unplugged` says whether
        // that must replace the tool's own reason.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("its port goes") << "port goes" << true;
        QTest::newRow("it is reported unplugged after avrdude ended") << "reported" << true;
        QTest::newRow("the port stays") << "nothing" << false;
    }

    void aBoardPulledOutMidUploadHasOneReason()
    {
        QFETCH(QString, then);
        QFETCH(bool, unplugged);
        FakeHome home;
        const QString ended = home.path() + QStringLiteral("/ended");
        // The marker is created after the error has been written, so once it exists the message is
        // already in the pipe.
        home.writeTool("echo 'avrdude: ser_recv(): read error: Input/output error' >&2; touch '" + ended +
                       "'; exit 1");
        struct VanishingPorts : OpenPorts
        {
            // The test changes this while the upload holds the same ports object. It is atomic, so
            // the change is seen whichever thread calls exists().
            std::shared_ptr<std::atomic<bool>> there = std::make_shared<std::atomic<bool>>(true);
            bool exists(const QString&) const override { return *there; }
        };
        const auto ports = std::make_shared<VanishingPorts>();
        FirmwareUpload upload(m_console, RunLimits{}, ports);
        std::optional<UploadResult> result;
        connect(&upload, &FirmwareUpload::finished, &upload,
                [&result](const UploadResult& r) { result = r; });
        upload.start({m_image, port, nullptr, {}});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ended), 20000);
        // The tool has ended, but the upload must hold its result back for a while, since the port
        // may vanish a moment later. Reporting at once would give the tool's read error as the
        // reason for a pulled-out board.
        QTest::qWait(200);
        QVERIFY(!result);
        if (then == u"port goes")
            *ports->there = false;
        else if (then == u"reported")
            upload.endBecauseUnplugged();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->outcome, UploadOutcome::Failed);
        if (unplugged)
            QCOMPARE(result->error, FirmwareUpload::unpluggedReason());
        else
            QVERIFY2(result->error.contains("ser_recv(): read error"), qPrintable(result->error));
        // The transcript must give the same reason as the result, and as its last line.
        QVERIFY(m_state.consoleOutput().endsWith("Error: " + result->error + "\n"));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("failure");
        // The values travel as int, so UploadCommand::Failure needs no registration as a metatype.
        const int coreMissing = int(UploadCommand::Failure::CoreMissing);
        const int other = int(UploadCommand::Failure::Other);
        QTest::newRow("core not installed") << "Error during Upload: Platform 'arduino:avr' not found: "
                                               "platform arduino:avr is not installed\n"
                                               "Try running `arduino-cli core install arduino:avr`\n"
                                            << coreMissing;
        // Nothing here says "not installed", yet the core is just as absent, so this wording must
        // lead to the same answer.
        QTest::newRow("first run, no package index yet")
            << "Error during Upload: Platform 'arduino:avr' not found: unknown package arduino\n"
               "Platform arduino:avr is not found in any known index\n"
            << coreMissing;
        // What a German desktop gets when the tool's language is not pinned: a plain failure.
        QTest::newRow("German, unpinned") << "Fehler während dem Hochladen: Plattform 'arduino:avr' nicht "
                                             "gefunden: Plattform arduino:avr ist nicht "
                                             "installiert\n"
                                          << other;
        // "not found" by itself does not mean a missing core: this message is about a file and
        // does not name arduino:avr.
        QTest::newRow("missing image") << "Error finding build artifacts: binary file not found in /tmp/x\n"
                                       << other;
        QTest::newRow("architecture") << "fork/exec avrdude: bad CPU type in executable\n"
                                      << int(UploadCommand::Failure::ArchitectureMismatch);
    }

    void classification()
    {
        QFETCH(QString, error);
        QFETCH(int, failure);
        // classify() works on the message alone, so these rows need no tool, home folder or event
        // loop.
        QCOMPARE(int(UploadCommand::classify(error)), failure);
    }

    void missingToolIsAPlainFailure()
    {
        FakeHome home; // nothing in ~/bin
        uploadAndWait();
        const QString prefix = QStringLiteral("Upload failed: ");
        QVERIFY(m_alerts.error && m_alerts.error->startsWith(prefix));
        // The system's wording is taken from the alert and then expected in the transcript, so
        // both must agree while the test fixes no more of it than "No such file".
        const QString description = m_alerts.error->mid(prefix.size());
        QVERIFY2(description.contains(QStringLiteral("No such file")), qPrintable(description));
        QCOMPARE(maskTimestamps(m_state.consoleOutput()),
                 startLines + "[T] \n=== Upload Failed ===\n[T] Error: " + description + "\n");
        QVERIFY(!m_alerts.coreMissing);
        QVERIFY(!m_alerts.architectureMismatch);
    }

    void nothingHappensWithoutBothSelections_data()
    {
        QTest::addColumn<bool>("hasImage");
        QTest::addColumn<bool>("hasBoard");
        QTest::newRow("no image") << false << true;
        QTest::newRow("no board") << true << false;
        QTest::newRow("neither") << false << false;
    }

    void nothingHappensWithoutBothSelections()
    {
        QFETCH(bool, hasImage);
        QFETCH(bool, hasBoard);
        FakeHome home;
        const QString marker = home.path() + QStringLiteral("/ran");
        // Detecting boards runs the same tool, so the marker is made only when the first argument
        // is "upload". The echo runs in either case and gives the detection one board to find.
        home.writeTool("[ \"$1\" = upload ] && touch '" + marker + "'; echo '" + port + " Arduino Mega'");
        StationFixture fixture;
        if (hasBoard) {
            fixture.station.detectBoards();
            QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), 20000);
            // A detected board is ticked without further action, which is what counts as having
            // chosen a board here.
            QCOMPARE(fixture.tickedPorts(), QStringList{port});
        }
        if (hasImage)
            fixture.station.setImage(image);
        // Detection may have written to the console. Clearing it now means that whatever is found
        // below comes from the upload request.
        fixture.console.setConsoleOutput(QString());

        fixture.station.uploadToTickedBoards();
        QVERIFY(!fixture.station.isUploading());
        // Gives a tool started by mistake time to leave its marker; checking at once could miss
        // it.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(fixture.console.consoleOutput().isEmpty());
        QVERIFY(fixture.alerts.isEmpty());
    }
};

// Runs the tests with an event loop but without a display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FirmwareUploadTest)
#include "tst_FirmwareUpload.moc"
