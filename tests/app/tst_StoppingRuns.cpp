/*
 * Runs the window against shell scripts that stand in for arduino-cli, and checks how running work
 * ends through the Cancel button, Escape, a silence limit or closing the window. Most tests build
 * a Station, write its tool script before launching the window, and let readyToUpload() bring the
 * window to the point where an upload can start. The scripts sleep for 1000 seconds, far beyond
 * the waits here, so waiting for work to end succeeds only if the program stops it. Pids and
 * session membership show whether processes are gone, and the console text shows what the operator
 * is told.
 */
#include "EnvironmentGuards.h"
#include "FakeHome.h"
#include "ProcessProbe.h"
#include "RecordedUploads.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "Transcript.h"
#include "WindowDriver.h"
#include "exec/ProcessSession.h"
#include "ui/ToolMissingScreen.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A ceiling for polled waits, not a delay: the QTRY macros go on as soon as their condition holds.
// It must stay well below the scripts' 1000 seconds, or a script ending by itself could pass for
// one that was stopped.
constexpr int waitMs = 20000;

// The grandchild an upload tool leaves behind: its own process group, deaf to SIGTERM, holding
// the output pipe. It writes its pid where the test can read it.
QString stubbornGrandchild(const QString& pidFile)
{
    // The pid is written after the group change and the signal setting, so once a test can read it
    // the process is already detached and deaf. setpgrp() changes the process group but not the
    // session, which is why a search by session still finds it. The closing & and newline put perl
    // in the background, so the commands appended after it run at once.
    return QStringLiteral("perl -e '$| = 1; setpgrp(0, 0); $SIG{TERM} = \"IGNORE\"; "
                          "open(my $f, \">\", \"%1\"); print $f $$; close($f); sleep 1000' &\n")
        .arg(pidFile);
}

// A stand-in arduino-cli listing one board, whose upload and core install run `upload` and `core`.
// Its watch sees no board come or go.
QString toolBody(const QString& upload, const QString& core = QStringLiteral("echo installed"))
{
    // The first two arguments pick the branch. A plain 'board list' fails the --watch test and
    // goes on to print the table, while the watch becomes the sleep through exec, leaving no shell
    // in between. Any other command exits with 9. Both scripts go in through one arg() call, so a
    // percent sign followed by a digit in `upload` is not taken for a placeholder.
    return QStringLiteral("case \"$1 $2\" in\n"
                          "  'board list') [ \"$3\" = --watch ] && exec sleep 1000;"
                          " printf 'Port Protocol Type\\n/dev/ttyACM0 serial Arduino Mega 2560\\n' ;;\n"
                          "  'upload -v') %1 ;;\n"
                          "  'core update-index') echo 'index updated' ;;\n"
                          "  'core install') %2 ;;\n"
                          "  *) exit 9 ;;\n"
                          "esac\n")
        .arg(upload, core);
}

// Gives 0 while the file is missing, empty or not a number, so callers can poll for a value other
// than 0.
pid_t pidIn(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

// The console text after maskTimestamps(). It can be compared from the first character because
// readyToUpload() empties the console beforehand. The banner starts with a line break of its own,
// which leaves the first [T] alone on its line.
const QString startLines = QStringLiteral("[T] \n=== Starting Upload ===\n"
                                          "[T] Port: /dev/ttyACM0\n"
                                          "[T] Firmware: blink.hex\n"
                                          "[T] Board: arduino:avr:mega:cpu=atmega2560\n");

} // namespace

// Cancel, the watchdog and closing the window, as the operator meets them.
class StoppingRunsTest : public QObject
{
    Q_OBJECT

    struct Station
    {
        // Must stay the first member: the paths below are initialised from it in order of
        // declaration, and it is destroyed after them.
        FakeHome home;
        QString folder = home.scratchPath() + QStringLiteral("/images");
        QString pidFile = home.scratchPath() + QStringLiteral("/grandchild.pid");
        QString recordFolder = home.scratchPath() + QStringLiteral("/records");

        ContentView::Dependencies dependencies(TimeLimitSettings limits = {}) const
        {
            ContentView::Dependencies dependencies;
            // The chooser holds its own copy of the path, so it does not refer back to the
            // Station.
            dependencies.folderChooser = [folder = folder](const QString&) {
                return std::optional<QString>(folder);
            };
            dependencies.timeLimits = limits;
            dependencies.portSystem = std::make_shared<OpenPorts>();
            dependencies.uploadRecordFolder = recordFolder;
            return dependencies;
        }
    };

    // Launches, chooses the one image and detects the one board, then clears the console.
    static void readyToUpload(Station& station, WindowDriver& driver)
    {
        QDir().mkpath(station.folder);
        QFile image(station.folder + QStringLiteral("/blink.hex"));
        image.open(QIODevice::WriteOnly);
        image.write(smallestImage);
        // Closing flushes the image to disk before the window is asked to look for it.
        image.close();
        driver.show();
        // A failed check returns from this helper only, not from the test that called it. Callers
        // therefore ask QTest::currentTestFailed() afterwards and leave, rather than click on in a
        // window that is not ready.
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.soleTickedBoard().has_value(), waitMs);
        driver.state().setConsoleOutput(QString());
    }

private Q_SLOTS:
    // Text formatted with the default locale then does not depend on the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // QProcess warns in these words when it is destroyed with its process still running. The rule
    // lasts for one test function, so it is set again before each.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process"))); }

    void cancellingAnUploadEndsItsToolAndLeavesTheWindowReady()
    {
        Station station;
        station.home.writeTool(
            toolBody(stubbornGrandchild(station.pidFile) + "echo 'Uploading...'; sleep 1000"));
        WindowDriver driver(station.dependencies());
        readyToUpload(station, driver);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        // The pid appearing proves both that the upload has started and that the grandchild has
        // set itself up.
        QTRY_VERIFY_WITH_TIMEOUT(pidIn(station.pidFile) != 0, waitMs);
        const pid_t grandchild = pidIn(station.pidFile);
        QVERIFY(isAlive(grandchild));
        QPushButton* cancel = driver.button("Cancel");
        QVERIFY(cancel);
        driver.saveScreenshot("uploading-with-cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        // Checked without waiting: by the time the window says the upload is over, even the
        // grandchild that ignores SIGTERM must be dead.
        QVERIFY(!isAlive(grandchild));
        QCOMPARE(maskTimestamps(driver.state().consoleOutput()),
                 startLines + "[T] Uploading...\n[T] \n=== Upload Cancelled ===\n");
        QVERIFY(!driver.state().showError());
        QVERIFY(!driver.button("Cancel"));
        // Polled, as the button may be enabled slightly later than the upload state changes.
        QTRY_VERIFY(driver.button("3. Upload Firmware")->isEnabled());
    }

    void escapeCancelsWhateverRuns()
    {
        Station station;
        // The script ignores its arguments, so whatever command the window runs prints one line
        // and then hangs.
        station.home.writeTool(QStringLiteral("echo listing; sleep 1000"));
        WindowDriver driver(station.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains(QStringLiteral("listing")), waitMs);
        QVERIFY(driver.button("Cancel"));
        // The key goes to the window itself, not to the Cancel button, so it has to work without
        // the button being focused.
        QTest::keyClick(&driver.window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isDetecting(), waitMs);
        QVERIFY(driver.state().consoleOutput().endsWith(QStringLiteral("Board detection cancelled\n")));
        QVERIFY(driver.listedBoards().isEmpty());
        QVERIFY(!driver.state().showError());
        QVERIFY(driver.button("Detect Boards")->isEnabled());
    }

    void aSilentUploadTimesOutWithAnAlertThatSaysWhatToCheck()
    {
        Station station;
        station.home.writeTool(toolBody(QStringLiteral("echo 'Waiting for the bootloader'; sleep 1000")));
        TimeLimitSettings limits;
        // The first value is the silence allowed: the script prints one line and falls quiet, and
        // 700 ms comes back in the console as "0.7 s".
        limits.upload = {700ms, 10s, 300ms};
        WindowDriver driver(station.dependencies(limits));
        readyToUpload(station, driver);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QVERIFY(!driver.state().isUploading());
        QCOMPARE(maskTimestamps(driver.state().consoleOutput()),
                 startLines + "[T] Waiting for the bootloader\n[T] \n=== Upload Timed Out ===\n"
                              "[T] arduino-cli printed nothing for 0.7 s, so the upload was stopped.\n");
        const QString message = driver.alert("Error")->informativeText();
        QVERIFY2(message.startsWith(QStringLiteral("The board did not answer")), qPrintable(message));
        for (const char* check : {"port", "cable", "Arduino Mega 2560", "reset button"})
            QVERIFY2(message.contains(QString::fromUtf8(check)), check);
    }

    void closingTheWindowMidUploadLeavesNoProcessBehind()
    {
        Station station;
        // An ignored signal is inherited, so the sleep started by this shell is deaf to SIGTERM as
        // well. Asking politely ends neither the tool nor its grandchild.
        station.home.writeTool(toolBody(stubbornGrandchild(station.pidFile) + "trap '' TERM; sleep 1000"));
        // Held by pointer so that the window can be destroyed in the middle of the test and the
        // processes counted once more.
        auto driver = std::make_unique<WindowDriver>(station.dependencies());
        readyToUpload(station, *driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver->button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(pidIn(station.pidFile) != 0, waitMs);
        const pid_t grandchild = pidIn(station.pidFile);
        // Asked for while the grandchild lives, as a dead pid no longer leads to its session. The
        // session covers the tool and the grandchild together, though their process groups differ.
        const pid_t session = getsid(grandchild);
        QVERIFY(!ProcessSession::members(session).isEmpty());

        driver->window().close();
        // Closing mid-upload asks; the upload is ended and recorded before the window goes.
        QTRY_VERIFY_WITH_TIMEOUT(driver->alert(QStringLiteral("Uploads are running")), waitMs);
        QVERIFY(driver->window().isVisible());
        driver->answer(QStringLiteral("Uploads are running"), QStringLiteral("Cancel Uploads and Quit"));
        QTRY_VERIFY_WITH_TIMEOUT(!driver->window().isVisible(), waitMs);
        // The order matters here: the processes must be gone when the window disappears, not
        // merely after its destruction below.
        QVERIFY(ProcessSession::members(session).isEmpty());
        const QList<UploadRecord> recorded = recordedUploads(station.recordFolder);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().outcome, UploadOutcome::Cancelled);
        driver.reset();
        QVERIFY(ProcessSession::members(session).isEmpty());
    }

    void closingMidUploadCanBeTakenBack()
    {
        Station station;
        station.home.writeTool(toolBody(QStringLiteral("echo 'Uploading...'; sleep 1000")));
        WindowDriver driver(station.dependencies());
        readyToUpload(station, driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains(QStringLiteral("Uploading...")),
                                 waitMs);
        // File > Quit (Ctrl+Q) asks as the close button does.
        const QList<QAction*> actions = driver.window().findChildren<QAction*>();
        // The entry is found by its exact text, wherever it hangs below the window.
        const auto quit = std::find_if(actions.cbegin(), actions.cend(), [](const QAction* action) {
            return action->text() == QStringLiteral("Quit");
        });
        QVERIFY(quit != actions.cend());
        (*quit)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert(QStringLiteral("Uploads are running")), waitMs);
        driver.answer(QStringLiteral("Uploads are running"), QStringLiteral("Keep Uploading"));
        // That nothing happens cannot be polled for, so a quit that went ahead in spite of the
        // answer gets 300 ms to show itself.
        QTest::qWait(300);
        QVERIFY(driver.window().isVisible());
        QVERIFY(driver.state().isUploading());
        QVERIFY(recordedUploads(station.recordFolder).isEmpty());
    }

    void cancellingTheCoreInstallationReturnsToTheUploadButton()
    {
        Station station;
        // The first upload fails with the message that leads to the offer of the core. The
        // installation then prints without a line break, so the wait below also needs an
        // unfinished line to reach the console.
        station.home.writeTool(toolBody(
            QStringLiteral("echo 'Error during Upload: platform arduino:avr is not installed' >&2; exit 1"),
            QStringLiteral("printf 'Downloading packages...'; sleep 1000")));
        WindowDriver driver(station.dependencies());
        readyToUpload(station, driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        driver.answer("Arduino AVR Core Required", "Install AVR Core");
        QTRY_VERIFY_WITH_TIMEOUT(
            driver.state().consoleOutput().contains(QStringLiteral("Downloading packages")), waitMs);
        QCOMPARE(driver.button("3. Upload Firmware"), nullptr); // it reads "Installing AVR Core..." now
        QTest::mouseClick(driver.button("Cancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstallingCore(), waitMs);
        QVERIFY(
            driver.state().consoleOutput().endsWith(QStringLiteral("✗ AVR Core installation cancelled\n")));
        QVERIFY(!driver.state().showError());
        QTRY_VERIFY(driver.button("3. Upload Firmware")->isEnabled());
    }

    void cancellingTheToolInstallationReturnsToTheOffer()
    {
        Station station; // no tool in ~/bin
        const QString stallingCurl = station.home.scratchPath() + QStringLiteral("/stand-ins");
        FakeHome::writeScript(stallingCurl + QStringLiteral("/curl"),
                              QStringLiteral("echo 'downloading'; sleep 1000"));
        // The folder comes first in PATH, so its curl is found before the system's, while sleep
        // and the rest are still found behind it. Both variables are declared before the driver
        // and so outlive it.
        const ScopedEnvironmentVariable path("PATH", QFile::encodeName(stallingCurl) + ':' + qgetenv("PATH"));
        const QString temporary = station.home.scratchPath() + QStringLiteral("/tmp");
        QDir().mkpath(temporary);
        const ScopedEnvironmentVariable tmpdir("TMPDIR", QFile::encodeName(temporary));

        WindowDriver driver(station.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        QTest::mouseClick(driver.button("Install Arduino CLI"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains(QStringLiteral("downloading")),
                                 waitMs);
        // The folder was created empty, so the single entry comes from the running installation.
        // Cancelling must remove it again, which the last check of this test confirms.
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        QTest::mouseClick(driver.button("Cancel"), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstalling(), waitMs);
        QVERIFY(driver.state().consoleOutput().endsWith(QStringLiteral("✗ Installation cancelled\n")));
        QVERIFY(!driver.state().showError());
        QVERIFY(driver.button("Install Arduino CLI"));
        QVERIFY(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_MAIN(StoppingRunsTest)
#include "tst_StoppingRuns.moc"
