#include "BenchHome.h"
#include "BenchWindow.h"
#include "BoardGreeting.h"
#include "EnvironmentGuards.h"
#include "ProcessProbe.h"
#include "WindowDriver.h"
#include "station/Station.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The real window, offscreen, driven as an operator would, against the bench: ~/bin/arduino-cli is the
// stand-in, real avrdude writes through the simulated board's bootloader, and the board's UART proves
// that the uploaded image runs.
class EndToEndTest : public QObject
{
    Q_OBJECT

    static constexpr int uploadTimeoutMs = 60000;

    // A firmware folder with a blank in its name and exactly one image, so choosing it selects the image.
    static QString makeFirmwareFolder(const BenchHome& home, const QString& marker,
                                      const QString& fileName = QString())
    {
        return benchFirmwareFolder(home, QStringLiteral("Firmware images"), marker, fileName);
    }

    enum class Core
    {
        Installed,
        Missing
    };

    // What every case starts from: board 1 plugged in, the AVR core installed (unless the case is a first
    // run, with neither the package index nor the core there), and a firmware folder holding the one
    // image of `marker`; returns the folder.
    static QString prepareBench(BenchHome& home, const QString& marker, Core core = Core::Installed,
                                const QString& fileName = QString())
    {
        [&] {
            QVERIFY2(home.plugInBoard(), "board 1 could not be plugged in");
            if (core == Core::Installed)
                QVERIFY2(home.installCore(), "the AVR core could not be installed through the stand-in");
        }();
        return makeFirmwareFolder(home, marker, fileName);
    }

    // The window opened on `folder`, its image chosen through Browse and the board through Detect Boards;
    // null once a step has failed the test, its message saying which.
    static std::unique_ptr<WindowDriver> openWindowAndDetect(const BenchHome& home, const QString& folder)
    {
        auto window = openBenchWindow(home, folder);
        [&] { QVERIFY2(window, "the window's ready screen did not come"); }();
        if (QTest::currentTestFailed())
            return nullptr;
        chooseFolderAndDetect(*window, home, folder);
        return QTest::currentTestFailed() ? nullptr : std::move(window);
    }

    // prepareBench() and openWindowAndDetect(): the window ready to upload the image of `marker` to board 1.
    static std::unique_ptr<WindowDriver> openOnBenchAndDetect(BenchHome& home, const QString& marker,
                                                              Core core = Core::Installed)
    {
        const QString folder = prepareBench(home, marker, core);
        return QTest::currentTestFailed() ? nullptr : openWindowAndDetect(home, folder);
    }

    // The words beside the upload's progress bar.
    static const QLabel* progressWords(WindowDriver& window)
    {
        return window.window().findChild<QLabel*>(QStringLiteral("uploadProgressPhase"));
    }

    // The console as the window shows it, read the way a screen reader reads it.
    static QString shownConsole(WindowDriver& window)
    {
        return window.readTranscript(QStringLiteral("Console Output"));
    }

    static void click(QPushButton* target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Browse and Detect through the window; leaves the one image and the simulated board selected.
    static void chooseFolderAndDetect(WindowDriver& window, const BenchHome& home, const QString& folder)
    {
        WindowState& state = window.state();
        QTRY_VERIFY_WITH_TIMEOUT(window.button(QStringLiteral("Browse...")), 10000);
        click(window.button(QStringLiteral("Browse...")));
        QTRY_VERIFY_WITH_TIMEOUT(state.selectedHexFile().has_value(), 10000);
        QCOMPARE(QFileInfo(*state.selectedHexFile()).absolutePath(), folder);

        click(window.button(QStringLiteral("Detect Boards")));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isDetecting(), 10000);
        QCOMPARE(window.listedBoards().size(), 1);
        QVERIFY(window.soleTickedBoard().has_value());
        QCOMPARE(window.soleTickedBoard()->port, home.boardPort());
        QVERIFY(shownConsole(window).contains(QStringLiteral("Found 1 USB serial board(s)")));
    }

    // Presses Upload and waits (bounded) for the run to end; returns whether some avrdude progress was
    // on screen while the upload was still running, which shows the output streams rather than arriving
    // only at the end.
    static bool uploadAndWait(WindowDriver& window)
    {
        WindowState& state = window.state();
        bool streamedWhileRunning = false;
        // The lambda refers to a local variable, so the connection has to be cut before this
        // function returns. A later console change would otherwise write to a variable that is
        // gone.
        const QMetaObject::Connection watch =
            QObject::connect(&state, &WindowState::consoleOutputChanged, &state, [&] {
                // Both conditions are needed: progress text that arrives after the run has ended
                // must not count as streamed. The whole console is searched, so a bar left by an
                // earlier upload would count too; tests that upload twice empty the console in
                // between.
                if (state.isUploading() && state.consoleOutput().contains(QStringLiteral("Writing |")))
                    streamedWhileRunning = true;
            });
        click(window.button(QStringLiteral("3. Upload Firmware")));
        // The Qt Test macros leave the enclosing function with a plain return, which a function
        // returning bool does not allow. Inside this void lambda they compile, and after a failure
        // control still reaches the disconnect below.
        [&] {
            // The upload must already be under way when the click returns. Without this check, a
            // click that started nothing would satisfy the wait on the next line immediately.
            QVERIFY(state.isUploading());
            QTRY_VERIFY_WITH_TIMEOUT(!state.isUploading(), uploadTimeoutMs);
        }();
        QObject::disconnect(watch);
        return streamedWhileRunning;
    }

private Q_SLOTS:
    void uploadThroughTheWindowRunsOnTheBoard()
    {
        BenchHome home;
        const auto window = openOnBenchAndDetect(home, QStringLiteral("bravo"));
        if (QTest::currentTestFailed())
            return;
        WindowState& state = window->state();

        const bool streamed = uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;

        const QString console = shownConsole(*window);
        QVERIFY2(console.contains(QStringLiteral("=== Upload Complete ===")), qPrintable(console));
        QVERIFY(!console.contains(QStringLiteral("=== Upload Failed ===")));
        QVERIFY(console.contains(QStringLiteral("Port: ") + home.boardPort()));
        QVERIFY(console.contains(QStringLiteral("Firmware: bench-bravo.hex")));
        QVERIFY(console.contains(QStringLiteral("device signature = 0x1e9801")));
        QVERIFY(console.contains(QStringLiteral("bytes of flash verified")));
        QVERIFY2(streamed, "avrdude's progress reached the console only after the upload ended");
        QVERIFY(!state.showError());
        QVERIFY(!state.showCoreInstallAlert());
        QTRY_VERIFY(window->button(QStringLiteral("3. Upload Firmware"))->isEnabled());

        expectBoardRunning(home, 1, QStringLiteral("bravo"));
    }

    void theProgressBarFollowsEachPhaseOfTheUpload()
    {
        BenchHome home;
        const auto window = openOnBenchAndDetect(home, QStringLiteral("heavy"));
        if (QTest::currentTestFailed())
            return;
        WindowState& state = window->state();

        // What the bar under the upload button says at each change of the upload's progress (the window
        // was told before this watch), and the phases in the order they were first shown.
        QStringList phasesShown;
        QStringList wordsShown;
        QString screenshot;
        const QMetaObject::Connection watch =
            QObject::connect(&state, &WindowState::uploadProgressChanged, &state, [&] {
                const UploadProgress& progress = state.uploadProgress();
                const QString phase = progress.text().section(u' ', 0, 0);
                if (phasesShown.isEmpty() || phasesShown.constLast() != phase)
                    phasesShown << phase;
                if (const QLabel* words = progressWords(*window))
                    wordsShown << words->text();
                if (screenshot.isEmpty() && progress.phase == UploadProgress::Phase::Writing &&
                    progress.percent >= 40)
                    screenshot = window->saveScreenshot(QStringLiteral("upload-progress"));
            });
        uploadAndWait(*window);
        QObject::disconnect(watch);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(state.consoleOutput().contains(QStringLiteral("=== Upload Complete ===")),
                 qPrintable(state.consoleOutput()));
        // Whatever avrdude prints first (a signature read, an erase), writing comes before verifying
        // and the run ends done.
        const qsizetype writing = phasesShown.indexOf(QStringLiteral("Writing"));
        const qsizetype verifying = phasesShown.indexOf(QStringLiteral("Verifying"));
        QVERIFY2(writing >= 0 && verifying > writing, qPrintable(phasesShown.join(u',')));
        QCOMPARE(phasesShown.constLast(), QStringLiteral("Done"));
        // Intermediate percentages of both were shown, not only the ends of each phase.
        const auto showedMidPhase = [&wordsShown](const QString& phase) {
            return std::any_of(wordsShown.cbegin(), wordsShown.cend(), [&phase](const QString& words) {
                return words.startsWith(phase + u' ') && words != phase + QStringLiteral(" 0 %") &&
                       words != phase + QStringLiteral(" 100 %");
            });
        };
        QVERIFY2(showedMidPhase(QStringLiteral("Writing")), qPrintable(wordsShown.join(u',')));
        QVERIFY2(showedMidPhase(QStringLiteral("Verifying")), qPrintable(wordsShown.join(u',')));
        QVERIFY(!screenshot.isEmpty());

        const auto* bar = window->window().findChild<QProgressBar*>(QStringLiteral("uploadProgressBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(state.uploadStatus(), (WindowState::UploadStatus{false, UploadOutcome::Done, {}}));
        expectBoardRunning(home, 1, QStringLiteral("heavy"));
    }

    // With the boot check on, the bar says Checking after the flash, the board's own lines show in the
    // console marked as its own, and a line the board never prints fails the upload in an alert.
    void theBootCheckShowsInTheWindow()
    {
        BenchHome home;
        const QString folder = prepareBench(home, QStringLiteral("bravo"));
        if (QTest::currentTestFailed())
            return;
        const auto window = openBenchWindow(home, folder);
        QVERIFY(window);
        WindowState& state = window->state();
        Station& station = window->window().contentView().station();
        QCOMPARE(station.setBootCheck(BootCheckSettings{QStringLiteral("^bench firmware bravo$"), 10}),
                 QString());
        chooseFolderAndDetect(*window, home, folder);
        if (QTest::currentTestFailed())
            return;

        QStringList wordsShown;
        const QMetaObject::Connection watch =
            QObject::connect(&state, &WindowState::uploadProgressChanged, &state, [&] {
                if (const QLabel* words = progressWords(*window))
                    wordsShown << words->text();
            });
        uploadAndWait(*window);
        QObject::disconnect(watch);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(wordsShown.contains(QStringLiteral("Checking")), qPrintable(wordsShown.join(u',')));
        QCOMPARE(state.uploadStatus(), (WindowState::UploadStatus{false, UploadOutcome::Done}));
        QString console = shownConsole(*window);
        QVERIFY2(console.contains(QStringLiteral("board> bench firmware bravo")), qPrintable(console));
        QVERIFY2(
            console.contains(QStringLiteral("Boot check passed: the board printed \"bench firmware bravo\"")),
            qPrintable(console));
        QVERIFY(!state.showError());

        QCOMPARE(station.setBootCheck(BootCheckSettings{QStringLiteral("FW-OK"), 2}), QString());
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(state.uploadStatus(), (WindowState::UploadStatus{false, UploadOutcome::Failed}));
        const QLabel* words = progressWords(*window);
        QVERIFY(words);
        QCOMPARE(words->text(), QStringLiteral("Boot check failed"));
        QTRY_VERIFY(state.showError());
        QVERIFY2(state.errorMessage().startsWith(QStringLiteral(
                     "Upload failed: flashed, but the board did not print a line matching FW-OK "
                     "within 2 s; its last lines: \"bench firmware bravo\"")),
                 qPrintable(state.errorMessage()));
        console = shownConsole(*window);
        QVERIFY2(console.contains(QStringLiteral("=== Boot Check Failed ===")), qPrintable(console));
    }

    void anImageNamedInCapitalsUploadsAndItsFolderIsLeftAlone()
    {
        // arduino-cli looks for <name>.hex in lower case whatever it is given.
        BenchHome home;
        const QString folder =
            prepareBench(home, QStringLiteral("bravo"), Core::Installed, QStringLiteral("FW.HEX"));
        if (QTest::currentTestFailed())
            return;
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto window = openWindowAndDetect(home, folder);
        if (QTest::currentTestFailed())
            return;
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        const QString console = window->state().consoleOutput();
        QVERIFY2(console.contains(QStringLiteral("=== Upload Complete ===")), qPrintable(console));
        QVERIFY(console.contains(QStringLiteral("Firmware: FW.HEX")));
        expectBoardRunning(home, 1, QStringLiteral("bravo"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void missingCoreIsInstalledFromTheAlertAndTheUploadThenSucceeds()
    {
        BenchHome home;
        // A first run: neither the package index nor the core is there.
        const auto window = openOnBenchAndDetect(home, QStringLiteral("alpha"), Core::Missing);
        if (QTest::currentTestFailed())
            return;
        WindowState& state = window->state();

        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(state.consoleOutput().contains(QStringLiteral("=== Upload Failed ===")));
        QVERIFY(state.consoleOutput().contains(QStringLiteral(
            "Error: Error during Upload: Platform 'arduino:avr' not found: unknown package arduino")));
        QTRY_VERIFY_WITH_TIMEOUT(window->alert(QStringLiteral("Arduino AVR Core Required")), 5000);
        QVERIFY(!state.showError());

        window->answer(QStringLiteral("Arduino AVR Core Required"), QStringLiteral("Install AVR Core"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstallingCore(), 30000);
        QVERIFY2(state.consoleOutput().contains(QStringLiteral("✓ AVR Core installation complete!")),
                 qPrintable(state.consoleOutput()));
        QVERIFY(!window->alert(QStringLiteral("Arduino AVR Core Required")));
        QVERIFY(!state.showError());

        state.setConsoleOutput(QString());
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(shownConsole(*window).contains(QStringLiteral("=== Upload Complete ===")),
                 qPrintable(shownConsole(*window)));
        expectBoardRunning(home, 1, QStringLiteral("alpha"));
    }

    void cancellingAnUploadMidWriteLeavesTheBoardReadyForTheNext()
    {
        BenchHome home;
        const auto window = openOnBenchAndDetect(home, QStringLiteral("alpha"));
        if (QTest::currentTestFailed())
            return;
        WindowState& state = window->state();

        click(window->button(QStringLiteral("3. Upload Firmware")));
        QTRY_VERIFY_WITH_TIMEOUT(state.consoleOutput().contains(QStringLiteral("Writing |")),
                                 uploadTimeoutMs);
        click(window->button(QStringLiteral("Cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isUploading(), 10000);
        QVERIFY2(state.consoleOutput().endsWith(QStringLiteral("=== Upload Cancelled ===\n")),
                 qPrintable(state.consoleOutput()));
        QVERIFY(!state.showError());
        QVERIFY2(processesMentioning(home.boardPort()).isEmpty(),
                 qPrintable(processesMentioning(home.boardPort()).join(u' ')));

        // The board was left mid-write; the next upload takes it from its bootloader again.
        state.setConsoleOutput(QString());
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(state.consoleOutput().contains(QStringLiteral("=== Upload Complete ===")),
                 qPrintable(state.consoleOutput()));
        expectBoardRunning(home, 1, QStringLiteral("alpha"));
    }

    void boardUnpluggedBeforeTheUploadIsReportedPlainly()
    {
        BenchHome home;
        // The window's watch looks for boards once only, so the pulled board is still listed.
        const ScopedEnvironmentVariable lookOnce("BENCH_WATCH_INTERVAL", "1000");
        const auto window = openOnBenchAndDetect(home, QStringLiteral("alpha"));
        if (QTest::currentTestFailed())
            return;
        WindowState& state = window->state();

        const QString port = home.boardPort();
        home.unplugBoard();
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(state.consoleOutput().contains(QStringLiteral("=== Upload Failed ===")));
        QTRY_VERIFY_WITH_TIMEOUT(window->alert(QStringLiteral("Error")), 5000);
        // Found before the tool runs, without opening the port.
        QCOMPARE(state.errorMessage(),
                 QStringLiteral("Upload failed: The board at %1 is no longer connected. "
                                "Detect boards again.")
                     .arg(port));
        QVERIFY(!state.consoleOutput().contains(QStringLiteral("avrdude")));
    }
};

// Creates a QApplication, which the widgets under test need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(EndToEndTest)
#include "tst_EndToEnd.moc"
