#include "BenchHome.h"
#include "SerialMonitor.h"
#include "WindowDriver.h"
#include "app/MainWindow.h"
#include "core/WindowState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

// The real window, offscreen, driven as an operator would, against the bench: ~/bin/arduino-cli is the
// stand-in, real avrdude writes through the simulated board's bootloader, and the board's UART proves
// that the uploaded image runs.
class EndToEndTest : public QObject
{
    Q_OBJECT

    static constexpr int uploadTimeoutMs = 60000;

    // A firmware folder with a blank in its name and exactly one image, so choosing it selects the image.
    static QString makeFirmwareFolder(const BenchHome& home, const QString& marker)
    {
        const QString folder = home.scratchPath() + QStringLiteral("/Firmware images");
        QDir().mkpath(folder);
        const QString image = folder + QStringLiteral("/bench-") + marker + QStringLiteral(".hex");
        QFile::copy(BenchHome::firmwarePath(marker), image);
        return folder;
    }

    static std::unique_ptr<MainWindow> openWindow(const QString& firmwareFolder)
    {
        ContentView::Dependencies dependencies;
        dependencies.folderChooser = [firmwareFolder](const QString&) {
            return std::optional(firmwareFolder);
        };
        auto window = std::make_unique<MainWindow>(std::move(dependencies));
        window->show();
        return window;
    }

    static QPushButton* button(QWidget& window, const QString& text)
    {
        for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
            if (candidate->text() == text && candidate->isVisibleTo(&window))
                return candidate;
        }
        return nullptr;
    }

    static QMessageBox* alert(QWidget& window, const QString& title)
    {
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            if (box->windowTitle() == title && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // The console as the window shows it, read the way a screen reader reads it.
    static QString shownConsole(MainWindow& window)
    {
        return WindowDriver::readTranscript(window, QStringLiteral("Console Output"));
    }

    static void click(QPushButton* target)
    {
        QVERIFY(target);
        QVERIFY(target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Browse and Detect through the window; leaves the one image and the simulated board selected.
    static void chooseFolderAndDetect(MainWindow& window, const BenchHome& home, const QString& folder)
    {
        WindowState& state = window.contentView().state();
        QTRY_VERIFY_WITH_TIMEOUT(button(window, QStringLiteral("Browse...")), 10000);
        click(button(window, QStringLiteral("Browse...")));
        QTRY_VERIFY_WITH_TIMEOUT(state.selectedHexFile().has_value(), 10000);
        QCOMPARE(QFileInfo(*state.selectedHexFile()).absolutePath(), folder);

        click(button(window, QStringLiteral("Detect Boards")));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isDetecting(), 10000);
        QCOMPARE(state.detectedBoards().size(), 1);
        QVERIFY(state.selectedBoard().has_value());
        QCOMPARE(state.selectedBoard()->port, home.boardPort());
        QVERIFY(shownConsole(window).contains(QStringLiteral("Found 1 USB serial board(s)")));
    }

    // Presses Upload and waits (bounded) for the run to end; returns whether some avrdude progress was
    // on screen while the upload was still running, which shows the output streams rather than arriving
    // only at the end.
    static bool uploadAndWait(MainWindow& window)
    {
        WindowState& state = window.contentView().state();
        bool streamedWhileRunning = false;
        const QMetaObject::Connection watch =
            QObject::connect(&state, &WindowState::consoleOutputChanged, &state, [&] {
                if (state.isUploading() && state.consoleOutput().contains(QStringLiteral("Writing |")))
                    streamedWhileRunning = true;
            });
        click(button(window, QStringLiteral("3. Upload Firmware")));
        [&] {
            QVERIFY(state.isUploading());
            QTRY_VERIFY_WITH_TIMEOUT(!state.isUploading(), uploadTimeoutMs);
        }();
        QObject::disconnect(watch);
        return streamedWhileRunning;
    }

    static void expectImageRunning(const BenchHome& home, const QString& marker)
    {
        const QByteArray greeting = BenchHome::firmwareGreeting(marker);
        const QByteArray said = SerialMonitor::readUntil(home.boardPort(), greeting, 10000);
        QVERIFY2(said.contains(greeting), said.constData());
    }

private Q_SLOTS:
    void uploadThroughTheWindowRunsOnTheBoard()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());
        const QString folder = makeFirmwareFolder(home, QStringLiteral("bravo"));
        const auto window = openWindow(folder);
        WindowState& state = window->contentView().state();

        chooseFolderAndDetect(*window, home, folder);
        if (QTest::currentTestFailed())
            return;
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
        QVERIFY(button(*window, QStringLiteral("3. Upload Firmware"))->isEnabled());

        expectImageRunning(home, QStringLiteral("bravo"));
    }

    void missingCoreIsInstalledFromTheAlertAndTheUploadThenSucceeds()
    {
        BenchHome home; // the core is not installed
        QVERIFY(home.plugInBoard());
        const QString folder = makeFirmwareFolder(home, QStringLiteral("alpha"));
        const auto window = openWindow(folder);
        WindowState& state = window->contentView().state();

        chooseFolderAndDetect(*window, home, folder);
        if (QTest::currentTestFailed())
            return;
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shownConsole(*window).contains(QStringLiteral("=== Upload Failed ===")));
        QVERIFY(shownConsole(*window).contains(QStringLiteral(
            "Error: Error during Upload: Platform 'arduino:avr' not found: platform not installed")));
        QTRY_VERIFY_WITH_TIMEOUT(alert(*window, QStringLiteral("Arduino AVR Core Required")), 5000);
        QVERIFY(!state.showError());

        QMessageBox* coreAlert = alert(*window, QStringLiteral("Arduino AVR Core Required"));
        QPushButton* install = nullptr;
        for (QAbstractButton* candidate : coreAlert->buttons()) {
            if (candidate->text() == QStringLiteral("Install AVR Core"))
                install = qobject_cast<QPushButton*>(candidate);
        }
        click(install);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstallingCore(), 30000);
        QVERIFY2(shownConsole(*window).contains(QStringLiteral("✓ AVR Core installation complete!")),
                 qPrintable(shownConsole(*window)));
        QVERIFY(!alert(*window, QStringLiteral("Arduino AVR Core Required")));
        QVERIFY(!state.showError());

        state.setConsoleOutput(QString());
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(shownConsole(*window).contains(QStringLiteral("=== Upload Complete ===")),
                 qPrintable(shownConsole(*window)));
        expectImageRunning(home, QStringLiteral("alpha"));
    }

    void boardUnpluggedBeforeTheUploadIsReportedPlainly()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard());
        QVERIFY(home.installCore());
        const QString folder = makeFirmwareFolder(home, QStringLiteral("alpha"));
        const auto window = openWindow(folder);
        WindowState& state = window->contentView().state();

        chooseFolderAndDetect(*window, home, folder);
        if (QTest::currentTestFailed())
            return;
        home.unplugBoard();
        uploadAndWait(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shownConsole(*window).contains(QStringLiteral("=== Upload Failed ===")));
        QTRY_VERIFY_WITH_TIMEOUT(alert(*window, QStringLiteral("Error")), 5000);
        QVERIFY2(state.errorMessage().startsWith(QStringLiteral("Upload failed: ")),
                 qPrintable(state.errorMessage()));
        QVERIFY2(state.errorMessage().contains(QStringLiteral("Failed uploading")),
                 qPrintable(state.errorMessage()));
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_EndToEnd.moc"
