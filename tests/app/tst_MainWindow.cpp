/*
 * Drives the real main window through its screens, with shell scripts standing in for arduino-cli
 * and curl, and checks what the operator sees against the window's state and its console text. A
 * test sets up the fake home and its scripts first and builds the window driver after them,
 * because the window looks for the tool once it is shown. Clicks start child processes whose
 * results arrive through the event loop, so outcomes are waited for, while busy looks are checked
 * right after the click. Console text is compared with its timestamps masked as [T].
 */
#include "EnvironmentGuards.h"
#include "FakeHome.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "Transcript.h"
#include "WindowDriver.h"
#include "exec/ToolLocation.h"
#include "ui/CheckingView.h"
#include "ui/ConsolePanel.h"
#include "ui/FilledButton.h"
#include "ui/Spinner.h"
#include "ui/ToolMissingScreen.h"
#include "ui/TranscriptView.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// This is a ceiling, not a delay: the QTRY macros return as soon as their condition holds, so a
// generous value costs time only when a test fails.
constexpr int waitMs = 20000;

// The first line is a header, so this counts as two boards. Each row is later expected as the
// port, a dash and the remainder with its inner spaces kept: "/dev/cu.usbserial-10 serial   USB
// Serial" becomes "/dev/cu.usbserial-10 - serial   USB Serial".
const QString boardListing = QStringLiteral("Port                 Protocol Type\n"
                                            "/dev/cu.usbmodem1101 serial   Arduino Mega 2560\n"
                                            "/dev/cu.usbserial-10 serial   USB Serial\n");

// A stand-in arduino-cli: lists two boards, and runs `upload` (the body for an upload) and the
// core commands slowly enough for the busy looks to be seen. Its watch sees no board come or go.
QString toolBody(const QString& upload)
{
    // The case matches the first two arguments joined by a space, so "board list --watch" and a
    // plain "board list" share an arm and the third argument tells them apart. The watch uses exec
    // so that sleep replaces the shell, and ending the process leaves no sleeping child behind.
    // Line breaks in the listing become \n escapes for printf, which also means the listing must
    // hold no percent sign or single quote. Both placeholders are filled by one arg call, so text
    // inserted for one is not searched for the other.
    return QStringLiteral("case \"$1 $2\" in\n"
                          "  'board list') [ \"$3\" = --watch ] && exec sleep 1000; printf '%1' ;;\n"
                          "  'upload -v') sleep 0.4; %2 ;;\n"
                          "  'core update-index') echo 'Downloading index: package_index.tar.bz2' ;;\n"
                          "  'core install') sleep 0.4; echo 'Platform arduino:avr@1.8.6 installed' ;;\n"
                          "  'core uninstall') echo 'Uninstalling arduino:avr@1.8.6...' ;;\n"
                          "  *) exit 9 ;;\n"
                          "esac\n")
        .arg(QString(boardListing).replace(QStringLiteral("\n"), QStringLiteral("\\n")), upload);
}

const QString uploadSucceeds = QStringLiteral("printf 'avrdude: 25462 bytes of flash written\\n'; exit 0");

// Renders the button off screen and samples one pixel near its left edge at half height, away from
// the centred label. The image is measured in its own pixels, so half its height is the middle at
// any display scale.
QColor fillOf(QWidget* button)
{
    const QImage image = button->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

// A folder of firmware images that the injected chooser hands back.
struct FirmwareFolderFixture
{
    // Tests hand this path to the injected chooser and expect the window to show it and to build
    // the selected file's full path from it.
    QString path;
    explicit FirmwareFolderFixture(const FakeHome& home)
        : path(home.scratchPath() + QStringLiteral("/images"))
    {
        QDir().mkpath(path);
        // The names cover an ordinary image, one with an upper-case extension and markup in its
        // name, and a file that must not be offered at all.
        for (const char* name : {"blink.hex", "<b>x</b>-firmware.HEX", "notes.txt"}) {
            // The second name contains a slash, which would be read as a folder separator, so it
            // is replaced in the name alone: "<b>x</b>-firmware.HEX" is created as
            // "<b>x<_b>-firmware.HEX", the spelling the picker test expects.
            QFile file(path + u'/' + QString::fromUtf8(name).replace(u'/', u'_'));
            file.open(QIODevice::WriteOnly);
            // notes.txt gets the same bytes as the images, so only its name can be the reason it
            // is left out of the picker.
            file.write(smallestImage);
        }
    }
};

// Puts a stand-in `curl` first on PATH that serves `script` (to stdout, or to the file after -o),
// and points the installer at it with the script's checksum.
class StandInDownload
{
public:
    // Declare this after the FakeHome whose scratch folder it writes to and before the window that
    // uses it. The old PATH is saved in the initializer list, before the body changes the
    // variable.
    StandInDownload(const FakeHome& home, const QString& script)
        : m_previousPath(qgetenv("PATH"))
    {
        const QString scriptPath = home.scratchPath() + QStringLiteral("/served/install.sh");
        FakeHome::writeScript(scriptPath, script);
        QFile served(scriptPath);
        served.open(QIODevice::ReadOnly);
        const QByteArray content = served.readAll();
        m_settings.installScriptUrl = QStringLiteral("https://downloads.example.invalid/install.sh");
        m_settings.installScriptSha256 =
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        const QString toolsPath = home.scratchPath() + QStringLiteral("/tools");
        // The loop looks only for an output option given as its own argument: with "-o /tmp/x",
        // the inner shift drops the flag and the common shift drops the file name, leaving out set
        // to /tmp/x. With no such option the script goes to stdout. The half-second pause keeps
        // the installing look on screen long enough to be checked.
        FakeHome::writeScript(
            toolsPath + QStringLiteral("/curl"),
            QStringLiteral("sleep 0.5\n"
                           "out=\n"
                           "while [ $# -gt 0 ]; do\n"
                           "  case \"$1\" in -o|--output) out=\"$2\"; shift ;; esac\n"
                           "  shift\n"
                           "done\n"
                           "if [ -n \"$out\" ]; then cat '%1' > \"$out\"; else cat '%1'; fi\n")
                .arg(scriptPath));
        qputenv("PATH", QFile::encodeName(toolsPath) + ':' + m_previousPath);
    }
    ~StandInDownload() { qputenv("PATH", m_previousPath); }
    // A copy would put PATH back a second time when it was destroyed, possibly while the original
    // was still meant to be in effect.
    StandInDownload(const StandInDownload&) = delete;
    StandInDownload& operator=(const StandInDownload&) = delete;

    // Call this after construction, when the address and checksum are set. No folder chooser is
    // filled in, because the installation tests do not browse for firmware.
    ContentView::Dependencies dependencies() const
    {
        ContentView::Dependencies dependencies;
        dependencies.installerSettings = m_settings;
        dependencies.portSystem = std::make_shared<OpenPorts>();
        return dependencies;
    }

private:
    // Holds the raw bytes of PATH as they were, so restoring it involves no change of encoding.
    QByteArray m_previousPath;
    InstallerSettings m_settings;
};

// An install script that puts a working arduino-cli where BINDIR says.
const QString installScriptThatWorks = QStringLiteral(
    "echo 'Installing in ${BINDIR:-.}'\n"
    "mkdir -p \"${BINDIR:-.}\"\n"
    "printf '#!/bin/bash\\n[ \"$3\" = --watch ] && exec sleep 1000\\necho arduino-cli stand-in\\n' "
    "> \"${BINDIR:-.}/arduino-cli\"\n"
    "chmod +x \"${BINDIR:-.}/arduino-cli\"\n"
    "echo 'arduino-cli  Version: 1.1.1 installed successfully'\n");

} // namespace

// Qt Test runs the private slots as tests, and the static helpers stay outside that section so
// that they are not run by themselves. Each test builds its own home and window, so no window
// state carries over from one test to the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

    // Launches with the stand-in tool and waits for the ready column.
    static void launchReady(WindowDriver& driver)
    {
        // A failing QTRY_VERIFY returns from this helper only, not from the test that called it.
        // Callers therefore ask QTest::currentTestFailed() before they go on to use widgets that
        // may not be there.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
    }

    // Chooses the folder, the second image and the first of two boards.
    static void chooseFileAndBoard(WindowDriver& driver)
    {
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        // The picker appears only once the folder has been read, so it has to be waited for before
        // a row can be chosen.
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        driver.choose(driver.picker("Firmware file:"), "blink.hex");
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        // Waiting for the count ensures that the detection has delivered its rows before one of
        // them is picked by its exact text.
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("2 boards found"), waitMs);
        driver.chooseBoard("/dev/cu.usbmodem1101 - serial   Arduino Mega 2560");
    }

    // The ready window with a file and a board chosen: where every upload test starts.
    static void launchReadyWithFileAndBoard(WindowDriver& driver)
    {
        launchReady(driver);
        // After a failed launch there is no workflow column to click in, so choosing is skipped
        // and the first failure stays the one reported.
        if (!QTest::currentTestFailed())
            chooseFileAndBoard(driver);
    }

    // The lambda captures the folder by value, so it stays usable after the argument is gone. It
    // ignores what it is passed and returns a filled optional, as if the operator had confirmed
    // the choice.
    static ContentView::Dependencies chooserOf(const QString& folder)
    {
        ContentView::Dependencies dependencies;
        dependencies.folderChooser = [folder](const QString&) { return std::optional<QString>(folder); };
        dependencies.portSystem = std::make_shared<OpenPorts>();
        return dependencies;
    }

private Q_SLOTS:
    // Runs once before the tests and fixes the default locale, so text formatted through QLocale
    // does not vary with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void windowHasItsTitleAndMinimumSize()
    {
        FakeHome home;
        WindowDriver driver;
        QCOMPARE(driver.window().windowTitle(), QStringLiteral("Vantrel Firmware Uploader"));
        QCOMPARE(driver.window().minimumSize(), QSize(600, 600));
        // The request is below the minimum in both directions, so Qt clamps it: 300 by 200 must
        // come out as 600 by 600.
        driver.window().resize(300, 200);
        QCOMPARE(driver.window().size(), QSize(600, 600));
        // The title bar names the program; nothing inside the window says it again.
        QVERIFY(!driver.showsText("Vantrel Firmware Uploader"));
        // findChildren also returns labels that are hidden at the moment, so the title may not sit
        // in a view that is not showing either.
        for (const QLabel* label : driver.window().findChildren<QLabel*>())
            QVERIFY(label->text() != driver.window().windowTitle());
    }

    // Each row gives the two flags and the view that must win. The first row is the one that
    // settles precedence: with both flags true, checking is expected and not ready.
    void contentFollowsTheFlagsInOrder_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("checking wins over an installed tool") << true << true << "checking";
        QTest::newRow("checking") << true << false << "checking";
        QTest::newRow("tool missing") << false << false << "missing";
        QTest::newRow("ready") << false << true << "ready";
    }

    void contentFollowsTheFlagsInOrder()
    {
        QFETCH(bool, checking);
        QFETCH(bool, installed);
        QFETCH(QString, shown);
        FakeHome home;
        WindowDriver driver; // not shown, so no presence check interferes
        driver.state().setIsCheckingInstallation(false);
        // Setting the opposite value first makes the next call a real change in every row. For a
        // row with installed true, the flag goes false and then true, so the view has to follow
        // the change and not just its starting value.
        driver.state().setArduinoCliInstalled(!installed);
        driver.state().setArduinoCliInstalled(installed);
        driver.state().setIsCheckingInstallation(checking);
        // Each comparison works in both directions: the named view must be there and the others
        // must not. The console panel belongs to the ready view and appears with the workflow
        // column only.
        QCOMPARE(driver.visible<CheckingView>() != nullptr, shown == "checking");
        QCOMPARE(driver.visible<ToolMissingScreen>() != nullptr, shown == "missing");
        QCOMPARE(driver.visible<WorkflowPanel>() != nullptr, shown == "ready");
        QCOMPARE(driver.visible<ConsolePanel>() != nullptr, shown == "ready");
        if (shown == "checking") {
            QVERIFY(driver.showsText("Checking arduino-cli installation..."));
            QVERIFY(driver.visible<Spinner>());
        }
    }

    void launchWithTheToolPresentGoesFromCheckingToReady()
    {
        FakeHome home;
        home.writeTool(toolBody(uploadSucceeds));
        WindowDriver driver;
        QVERIFY(driver.visible<CheckingView>());
        // The first frame is the checking view even though the tool is there: the check answers in
        // a later turn of the event loop, never within show(). (Waiting for the window to be exposed
        // runs the event loop, and on a slow build the answer may already be in by then.)
        driver.window().show();
        // No event loop has run since show(), so this sees the state before any answer from the
        // check can be handled.
        QVERIFY(driver.visible<CheckingView>());
        QVERIFY(!driver.visible<WorkflowPanel>());
        driver.saveScreenshot("checking");
        driver.show();

        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QVERIFY(!driver.visible<CheckingView>());
        QVERIFY(!driver.visible<ToolMissingScreen>());
        // This is the whole transcript, not a part of it: a successful check writes this one line
        // and nothing else.
        const QString expected = "[T] arduino-cli found at " + ToolLocation::arduinoCliPath() + "\n";
        QTRY_COMPARE_WITH_TIMEOUT(maskTimestamps(driver.state().consoleOutput()), expected, waitMs);
        QCOMPARE(driver.readTranscript("Console Output"), driver.state().consoleOutput());
        QVERIFY(driver.showsText("No directory selected"));
        driver.saveScreenshot("ready");

        // At the smallest size, with both pickers shown, the column scrolls instead of squeezing
        // its controls.
        driver.state().setHexFiles({"/fw/a.hex", "/fw/b.hex"});
        // The image list was put into the state directly, so no folder is needed. Detecting adds
        // the second picker, which makes the column taller than the smallest window can hold.
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 2, waitMs);
        driver.window().resize(600, 600);
        QApplication::processEvents();
        // The detection's last relayout may still be queued.
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("Browse...")->height() >=
                                     driver.button("Browse...")->minimumSizeHint().height(),
                                 waitMs);
        // A button squeezed by the layout would fall below its minimum size hint and clip its
        // label, which is what scrolling has to prevent.
        for (const char* text : {"Browse...", "Detect Boards", "3. Upload Firmware", "Copy"}) {
            QPushButton* button = driver.button(text);
            QVERIFY2(button->height() >= button->minimumSizeHint().height(), text);
        }
        // At least one full board row must stay visible, and the console must keep its height of
        // 200 even in the smallest window.
        QVERIFY(driver.visible<QListView>()->height() >= driver.visible<QListView>()->sizeHintForRow(0));
        QCOMPARE(driver.transcript("Console Output")->height(), 200);
    }

    void launchWithTheToolMissingShowsTheToolMissingScreen()
    {
        FakeHome home;
        // The fake home was given no tool, so the presence check fails and the window leaves the
        // checking view for the missing one.
        WindowDriver driver;
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        QVERIFY(driver.showsText("Arduino CLI Not Found"));
        QVERIFY(driver.button("Install Arduino CLI"));
        QVERIFY(!driver.showsText("Installation Log"));
        QVERIFY(!driver.visible<TranscriptView>());
        QVERIFY(!driver.visible<ConsolePanel>());
        // A failed presence check must leave the console empty. The installation log is absent for
        // as long as there has been no installation.
        QCOMPARE(driver.state().consoleOutput(), QString());
        driver.saveScreenshot("tool-missing");
    }

    void operatorChoosesDetectsAndUploads()
    {
        FakeHome home;
        home.writeTool(toolBody(uploadSucceeds));
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReady(driver);
        if (QTest::currentTestFailed())
            return;
        QPushButton* upload = driver.button("3. Upload Firmware");
        // Upload needs both a file and a board. It is checked here with neither, again with the
        // file alone, again with boards listed but none chosen, and is enabled only after the last
        // choice.
        QVERIFY(!upload->isEnabled());
        QCOMPARE(fillOf(upload), FilledButton::disabledFill());

        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        QVERIFY(driver.showsText(folder.path));
        // The placeholder comes first, then the images in sorted order, with "<" before "b". The
        // upper-case .HEX file is accepted, notes.txt is missing, and the markup stays literal
        // text.
        QCOMPARE(driver.rows(driver.picker("Firmware file:")),
                 QStringList({"Select a .hex file", "<b>x<_b>-firmware.HEX", "blink.hex"}));
        QCOMPARE(driver.picker("Firmware file:")->currentText(), QStringLiteral("Select a .hex file"));
        driver.choose(driver.picker("Firmware file:"), "blink.hex");
        // The picker shows bare file names while the state keeps the full path, so the two are
        // checked separately.
        QCOMPARE(driver.state().selectedHexFile(), std::optional<QString>(folder.path + "/blink.hex"));
        QVERIFY(!upload->isEnabled());

        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("2 boards found"), waitMs);
        QVERIFY(driver.button("Detect Boards")->isEnabled());
        QCOMPARE(driver.boardRows(), QStringList({"/dev/cu.usbmodem1101 - serial   Arduino Mega 2560",
                                                  "/dev/cu.usbserial-10 - serial   USB Serial"}));
        // With two boards nothing is chosen for the operator. A lone board is ticked by itself, as
        // the test about naming a board after the core installation shows.
        QCOMPARE(driver.chosenBoardRows(), QStringList());
        QVERIFY(!upload->isEnabled());
        driver.chooseBoard("/dev/cu.usbmodem1101 - serial   Arduino Mega 2560");
        QVERIFY(upload->isEnabled());
        QCOMPARE(fillOf(upload), FilledButton::enabledFill());
        driver.saveScreenshot("ready-to-upload");

        QTest::mouseClick(upload, Qt::LeftButton);
        QCOMPARE(upload->text(), QStringLiteral("Uploading..."));
        QVERIFY(!upload->isEnabled());
        QVERIFY(!upload->icon().isNull());
        QCOMPARE(fillOf(upload), FilledButton::disabledFill());
        QVERIFY(!driver.button("Detect Boards")->isEnabled());
        QVERIFY(!driver.button("Browse...")->isEnabled());
        driver.saveScreenshot("uploading");

        QTRY_COMPARE_WITH_TIMEOUT(upload->text(), QStringLiteral("3. Upload Firmware"), waitMs);
        QTRY_VERIFY(upload->isEnabled());
        QVERIFY(upload->icon().isNull());
        // Each output is streamed as it comes (its closing line break trimmed), then logged whole.
        const QString streamedListing = "[T] " + boardListing;
        // The listing already ends in a line break and the logged copy adds one more, so a blank
        // line follows it. The streamed copy has just the one. The written and streamedWritten
        // lines differ in the same way.
        const QString listing = "[T] " + boardListing + "\n";
        const QString streamedWritten = QStringLiteral("[T] avrdude: 25462 bytes of flash written\n");
        const QString written = QStringLiteral("[T] avrdude: 25462 bytes of flash written\n\n");
        const QString expected = "[T] arduino-cli found at " + ToolLocation::arduinoCliPath() + "\n" +
                                 "[T] Detecting Arduino boards...\n" + streamedListing + listing +
                                 "[T] Found 2 USB serial board(s)\n" + "[T] \n=== Starting Upload ===\n" +
                                 "[T] Port: /dev/cu.usbmodem1101\n" + "[T] Firmware: blink.hex\n" +
                                 "[T] Board: arduino:avr:mega:cpu=atmega2560\n" + streamedWritten + written +
                                 "[T] \n=== Upload Complete ===\n";
        // The closing line is waited for first, because an exact comparison with a console still
        // being written would fail for no good reason.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().endsWith("=== Upload Complete ===\n"),
                                 waitMs);
        QCOMPARE(maskTimestamps(driver.state().consoleOutput()), expected);
        QCOMPARE(driver.readTranscript("Console Output"), driver.state().consoleOutput());
        QTRY_VERIFY(driver.transcript("Console Output")->isAtEnd());
        driver.saveScreenshot("ready-finished-upload");

        // Emptying the clipboard first means that a match can only come from the click on Copy.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(driver.button("Copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), driver.state().consoleOutput());
        QVERIFY(!driver.alert("Error"));
    }

    void uploadFailuresRaiseTheirAlerts_data()
    {
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");

        QTest::newRow("core missing")
            << "echo 'Error: platform arduino:avr is not installed' >&2; exit 1"
            << "Arduino AVR Core Required"
            << "The Arduino AVR platform is not installed. This is required to upload firmware to Arduino "
               "Mega boards.\n\nWould you like to install it now? This will take about 1-2 minutes."
            << QStringList{"Cancel", "Install AVR Core"};
        // The text here says "bad CPU type", while the reinstall test below uses "Bad CPU type".
        // Both must lead to this alert, so recognizing it may not depend on the capital letter.
        QTest::newRow("architecture mismatch")
            << "echo 'fork/exec avrdude: bad CPU type in executable' >&2; exit 1"
            << "Architecture Mismatch"
            << "The installed AVR core is not compatible with your Mac's processor. This happens when an "
               "Intel version was installed on an Apple Silicon Mac.\n\nReinstalling will download the "
               "correct version for your Mac."
            << QStringList{"Cancel", "Reinstall AVR Core"};
        // The angle brackets and asterisks would turn into formatting if the message were shown as
        // rich text or Markdown, so they must come through unchanged.
        QTest::newRow("plain failure, shown as text")
            << "echo 'avrdude: ser_open(): <b>can not</b> open **port**' >&2; exit 1"
            << "Error"
            << "Upload failed: avrdude: ser_open(): <b>can not</b> open **port**\n\nCheck that the board is "
               "plugged in and that no other program (a serial monitor) has its port open."
            << QStringList{"OK"};
    }

    void uploadFailuresRaiseTheirAlerts()
    {
        QFETCH(QString, upload);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        FakeHome home;
        home.writeTool(toolBody(upload));
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReadyWithFileAndBoard(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert(title), waitMs);
        QMessageBox* box = driver.alert(title);
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), message);
        // The label is found by the object name Qt gives it inside a message box. The text alone
        // would compare equal even if it were drawn as bold, so the format is checked as well.
        QCOMPARE(box->findChild<QLabel*>("qt_msgbox_informativelabel")->textFormat(), Qt::PlainText);
        QStringList shownButtons;
        for (QAbstractButton* button : box->buttons())
            shownButtons << button->text();
        // Both lists are sorted because the order of a message box's buttons is not what this test
        // is about, only which ones there are.
        shownButtons.sort();
        buttons.sort();
        QCOMPARE(shownButtons, buttons);
        // Escape must land on the harmless button: OK where it is the only one, and otherwise
        // Cancel, so that pressing it does not start an installation.
        QCOMPARE(box->escapeButton()->text(), buttons.contains("OK") ? QStringLiteral("OK") : "Cancel");
        if (title == "Arduino AVR Core Required")
            driver.saveScreenshot("alert-core-required");
        else if (title == "Error")
            driver.saveScreenshot("alert-error");
    }

    void theCoreInstallationIsOfferedOnAGermanDesktopToo()
    {
        // A stand-in that, like the real tool, speaks the language it resolves from ARDUINO_LOCALE,
        // then LC_ALL, then LANG.
        const QString speaksTheResolvedLanguage =
            QStringLiteral("language=${ARDUINO_LOCALE:-${LC_ALL:-$LANG}}; language=${language%%.*}; "
                           "language=${language%%_*}\n"
                           "if [ \"$language\" = de ]; then\n"
                           "  echo \"Fehler während dem Hochladen: Plattform 'arduino:avr' nicht gefunden: "
                           "Plattform arduino:avr ist "
                           "nicht installiert\" >&2\n"
                           "else\n"
                           "  echo \"Error during Upload: Platform 'arduino:avr' not found: platform "
                           "arduino:avr is not installed\" "
                           ">&2\n"
                           "fi\n"
                           "exit 1");
        FakeHome home;
        home.writeTool(toolBody(speaksTheResolvedLanguage));
        // Set before any process starts, so that children inherit it. With ARDUINO_LOCALE unset
        // the script resolves de_DE.UTF-8, cuts it at the dot to de_DE and at the underscore to
        // de, and so takes the German branch.
        const ScopedEnvironmentVariable language("LC_ALL", "de_DE.UTF-8");
        // Started without the pin, the stand-in answers in German...
        QProcess unpinned;
        unpinned.start(ToolLocation::arduinoCliPath(), {QStringLiteral("upload"), QStringLiteral("-v")});
        QVERIFY(unpinned.waitForFinished(10000));
        QVERIFY(QString::fromUtf8(unpinned.readAllStandardError())
                    .contains(QStringLiteral("Fehler während dem Hochladen")));

        // ...but the window pins it to English, so the failure is read as the missing core.
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReadyWithFileAndBoard(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        // A message that was not recognized would have been raised as a plain error, so this flag
        // must still be down.
        QVERIFY(!driver.state().showError());
    }

    void coreAlertCancelDeclinesAndInstallStartsTheCoreInstallation()
    {
        FakeHome home;
        home.writeTool(toolBody("echo 'Error: platform arduino:avr is not installed' >&2; exit 1"));
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReadyWithFileAndBoard(driver);
        if (QTest::currentTestFailed())
            return;
        QPushButton* upload = driver.button("3. Upload Firmware");

        // Cancel: the alert closes, nothing is installed, and the core flag is down. The flag is
        // raised first so that Cancel has something to clear.
        QTest::mouseClick(upload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        const QString before = driver.state().consoleOutput();
        driver.state().setIsInstallingCore(true);
        QVERIFY(!upload->isEnabled());
        driver.answer("Arduino AVR Core Required", "Cancel");
        QVERIFY(!driver.state().showCoreInstallAlert());
        QVERIFY(!driver.state().isInstallingCore());
        QTRY_VERIFY(upload->isEnabled());
        QCOMPARE(upload->text(), QStringLiteral("3. Upload Firmware"));
        QVERIFY(!driver.alert("Arduino AVR Core Required"));
        // Nothing is supposed to happen here, so there is no condition to wait for. The pause
        // gives an installation started by mistake time to write to the console before the text is
        // compared.
        QTest::qWait(300);
        QCOMPARE(driver.state().consoleOutput(), before);

        // The same failure raises the alert again; this time the core gets installed.
        QTest::mouseClick(upload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        driver.answer("Arduino AVR Core Required", "Install AVR Core");
        QVERIFY(!driver.state().showCoreInstallAlert());
        QVERIFY(driver.state().isInstallingCore());
        QCOMPARE(upload->text(), QStringLiteral("Installing AVR Core..."));
        QVERIFY(!upload->isEnabled());
        QVERIFY(!upload->icon().isNull());
        QVERIFY(!driver.button("Detect Boards")->isEnabled());
        driver.saveScreenshot("installing-core");
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstallingCore(), waitMs);
        QCOMPARE(upload->text(), QStringLiteral("3. Upload Firmware"));
        QTRY_VERIFY(upload->isEnabled());
        // Cutting at the old length works because the console has only grown since then. The
        // remainder starts with the second failed upload, which is why the installation heading is
        // looked for inside it and not at its start.
        const QString added = maskTimestamps(driver.state().consoleOutput().sliced(before.size()));
        QVERIFY2(added.contains("[T] \n=== Installing Arduino AVR Core ===\n"), qPrintable(added));
        QVERIFY2(added.endsWith("[T] You can now upload firmware to Arduino boards.\n"), qPrintable(added));
        QVERIFY(!driver.alert("Error"));
    }

    // The watch began before the AVR core was installed, so it could not name a board: once the core is
    // installed, the boards are followed afresh and the list names it.
    void aBoardIsNamedOnceTheCoreIsInstalled()
    {
        FakeHome home;
        const QString named = StandInDesk::megaAdded("/dev/ttyACM5", "SN5");
        QString unnamed = named;
        // Removes the whole member with its trailing comma, so the rest stays valid JSON. The
        // pattern stops at the first closing bracket, so it relies on the array holding no nested
        // array. What is left is a board with a port but no name.
        unnamed.replace(QRegularExpression(QStringLiteral("\"matching_boards\":\\[[^\\]]*\\],")), QString());
        QString tool = toolBody("echo 'Error: platform arduino:avr is not installed' >&2; exit 1");
        // Replaces the watch command of the shared tool body, so the search text must match it
        // exactly or nothing is replaced. The watch now reports one board on starting, named only
        // if the marker file exists in the home folder, and then stays open.
        tool.replace("[ \"$3\" = --watch ] && exec sleep 1000;",
                     "[ \"$3\" = --watch ] && { if [ -e \"$HOME/core\" ]; then echo '" + named +
                         "'; else echo '" + unnamed + "'; fi; exec sleep 1000; };");
        // The marker is created before the pause, so it exists by the time the installation ends.
        // A watch started after that reports the name, while the one already running has nothing
        // more to say.
        tool.replace("'core install') sleep 0.4;", "'core install') touch \"$HOME/core\"; sleep 0.4;");
        home.writeTool(tool);
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReady(driver);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        driver.choose(driver.picker("Firmware file:"), "blink.hex");
        // The lone board is ticked by itself.
        QTRY_COMPARE_WITH_TIMEOUT(driver.chosenBoardRows(), QStringList{"/dev/ttyACM5 - Unknown"}, waitMs);
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        driver.answer("Arduino AVR Core Required", "Install AVR Core");
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstallingCore(), waitMs);
        // The first watch printed its only line long ago, so the new name can come only from a
        // watch started again after the installation.
        QTRY_VERIFY_WITH_TIMEOUT(driver.boardRows().contains("/dev/ttyACM5 - Arduino Mega or Mega 2560"),
                                 waitMs);
        // The choice is the operator's still.
        QCOMPARE(driver.chosenBoardRows(), QStringList{"/dev/ttyACM5 - Arduino Mega or Mega 2560"});
    }

    // The core's download progress redraws its line with lone carriage returns, a few chunks at a
    // time: the pane and Copy keep one line for that download.
    void coreDownloadProgressLeavesOneLinePerDownload()
    {
        FakeHome home;
        QString tool = toolBody("echo 'Error: platform arduino:avr is not installed' >&2; exit 1");
        // Prints 60 redraws, 0% to 59%, each starting with a carriage return and 10 ms apart, so
        // they arrive over many reads. A last carriage return writes the final text over them, and
        // only that line ends in a line break.
        tool.replace("'core install') sleep 0.4; echo",
                     "'core install') for p in $(seq 0 59); do"
                     " printf '\\rDownloading arduino:avr-gcc@7.3.0 %s%%' $p; sleep 0.01; done;"
                     " printf '\\rarduino:avr-gcc@7.3.0 downloaded\\n'; echo");
        home.writeTool(tool);
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReadyWithFileAndBoard(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        driver.answer("Arduino AVR Core Required", "Install AVR Core");
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstallingCore(), waitMs);

        const QString shown = driver.readTranscript("Console Output");
        QCOMPARE(shown, driver.state().consoleOutput());
        // Every progress redraw contains this text too, so a single one left behind would make the
        // list longer than one entry.
        const QStringList download = shown.split(u'\n').filter("arduino:avr-gcc");
        QCOMPARE(download, QStringList{"arduino:avr-gcc@7.3.0 downloaded"});
        // The two lines must be direct neighbours: collapsing the redraws may neither swallow the
        // following line nor leave an empty one in between.
        QVERIFY2(shown.contains("arduino:avr-gcc@7.3.0 downloaded\nPlatform arduino:avr@1.8.6 installed\n"),
                 qPrintable(shown));
        QTRY_VERIFY(driver.transcript("Console Output")->visibleRows().contains(download.first()));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(driver.button("Copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n').filter("arduino:avr-gcc"), download);
    }

    void architectureAlertReinstallsTheCore()
    {
        FakeHome home;
        home.writeTool(toolBody("echo 'fork/exec avrdude: Bad CPU type in executable' >&2; exit 1"));
        const FirmwareFolderFixture folder(home);
        WindowDriver driver(chooserOf(folder.path));
        launchReadyWithFileAndBoard(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Architecture Mismatch"), waitMs);
        // Taken once the failure alert is up, so nothing but the reinstallation follows it. That
        // allows the check below to demand that its heading comes first, with the ordinary
        // installation heading somewhere after it.
        const QString before = driver.state().consoleOutput();
        driver.answer("Architecture Mismatch", "Reinstall AVR Core");
        QVERIFY(!driver.state().showArchitectureError());
        QVERIFY(driver.state().isInstallingCore());
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInstallingCore(), waitMs);
        const QString added = maskTimestamps(driver.state().consoleOutput().sliced(before.size()));
        QVERIFY2(added.startsWith("[T] \n=== Reinstalling Arduino AVR Core ===\n"), qPrintable(added));
        QVERIFY2(added.contains("[T] \n=== Installing Arduino AVR Core ===\n"), qPrintable(added));
    }

    void architectureAlertCancelOnlyCloses()
    {
        FakeHome home;
        WindowDriver driver;
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        // The alert follows the flag in the state, so it can be raised without a tool, a board or
        // a failed upload.
        driver.state().setShowArchitectureError(true);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Architecture Mismatch"), waitMs);
        // Unlike the core alert's Cancel, this one leaves the core flag as it finds it.
        driver.state().setIsInstallingCore(true);
        driver.answer("Architecture Mismatch", "Cancel");
        QVERIFY(!driver.state().showArchitectureError());
        QVERIFY(driver.state().isInstallingCore());
        // A reinstallation would write its heading to the console, so after this pause the text
        // must still be empty.
        QTest::qWait(200);
        QCOMPARE(driver.state().consoleOutput(), QString());
    }

    void closingOneAlertClearsOnlyItsFlag()
    {
        FakeHome home;
        WindowDriver driver;
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        WindowState& state = driver.state();
        // The message is set before the flag, so that the alert already has its text when it is
        // raised.
        state.setErrorMessage(QStringLiteral("Failed to read directory: gone"));
        state.setShowError(true);
        state.setShowCoreInstallAlert(true);
        state.setShowArchitectureError(true);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error") && driver.alert("Architecture Mismatch") &&
                                     driver.alert("Arduino AVR Core Required"),
                                 waitMs);
        driver.answer("Error", "OK");
        QVERIFY(!state.showError());
        // Closing clears the flag and leaves the message in place, so a message in the state does
        // not by itself mean that an error is showing.
        QCOMPARE(state.errorMessage(), QStringLiteral("Failed to read directory: gone"));
        QVERIFY(state.showCoreInstallAlert());
        QVERIFY(state.showArchitectureError());
        QVERIFY(driver.alert("Architecture Mismatch"));
        QVERIFY(driver.alert("Arduino AVR Core Required"));
        QVERIFY(!driver.alert("Error"));
    }

    void installingTheToolLeadsToTheReadyColumn()
    {
        FakeHome home;
        // Created before the window, because the window receives the address and checksum when it
        // is built and its child processes take PATH from this process.
        const StandInDownload download(home, installScriptThatWorks);
        WindowDriver driver(download.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        driver.window().contentView().session().appendToConsole(
            QStringLiteral("text from before the installation"));

        QTest::mouseClick(driver.button("Install Arduino CLI"), Qt::LeftButton);
        // The button gives way to the progress row at once, and the log shows this run only.
        QVERIFY(!driver.button("Install Arduino CLI"));
        QVERIFY(driver.showsText("Installing arduino-cli..."));
        QVERIFY(driver.visible<Spinner>());
        QVERIFY(driver.transcript("Installation Log"));
        const QString log = driver.readTranscript("Installation Log");
        QVERIFY2(maskTimestamps(log).startsWith("[T] Starting arduino-cli installation...\n"),
                 qPrintable(log));
        QVERIFY(!log.contains("text from before"));
        driver.saveScreenshot("installing");

        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        const QString transcript = maskTimestamps(driver.state().consoleOutput());
        QVERIFY2(transcript.contains("[T] ✓ Installation complete!\n"), qPrintable(transcript));
        // The last line comes from a new presence check, not from the install script: success is
        // followed by looking for the tool again, and that is what opens the ready view.
        QVERIFY2(transcript.endsWith("[T] arduino-cli found at " + ToolLocation::arduinoCliPath() + "\n"),
                 qPrintable(transcript));
        QVERIFY(QFileInfo(ToolLocation::arduinoCliPath()).isExecutable());
        // The console opens at the top of the transcript the installation left.
        QCOMPARE(driver.readTranscript("Console Output"), driver.state().consoleOutput());
        // The console usually follows its end, as the upload test checks, but here it must open at
        // the first line so that the installation can be read from the start.
        QCOMPARE(driver.transcript("Console Output")->visibleRows().first(),
                 driver.state().consoleOutput().section(u'\n', 0, 0));
        QVERIFY(!driver.alert("Error"));
    }

    void aFailedInstallationKeepsTheLogAndOffersTheButtonAgain()
    {
        FakeHome home;
        // The script is downloaded and passes its checksum, then fails while running. This covers
        // a failure of the installer itself and not of the download.
        const StandInDownload download(home, QStringLiteral("echo 'unsupported platform' >&2\nexit 1\n"));
        WindowDriver driver(download.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        QTest::mouseClick(driver.button("Install Arduino CLI"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        // The button must be back as soon as the alert is up, not only after it is answered, and
        // the log stays so that the reason can still be read.
        QVERIFY(driver.button("Install Arduino CLI"));
        QVERIFY(!driver.showsText("Installing arduino-cli..."));
        QVERIFY(driver.transcript("Installation Log"));
        QVERIFY(driver.readTranscript("Installation Log").contains("unsupported platform"));
        driver.saveScreenshot("install-failed");
        driver.answer("Error", "OK");
        QVERIFY(!driver.state().showError());
        QVERIFY(driver.visible<ToolMissingScreen>());
    }

    void anInstallerErrorJoinsTheErrorAlreadyShown()
    {
        FakeHome home;
        const StandInDownload download(home, QStringLiteral("echo 'unsupported platform' >&2\nexit 1\n"));
        WindowDriver driver(download.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<ToolMissingScreen>(), waitMs);
        WindowState& state = driver.state();
        // Stands for an earlier failure that the operator has not answered yet. The text is
        // arbitrary and only has to survive the second error.
        state.setErrorMessage(QStringLiteral("Failed to read directory: gone"));
        state.setShowError(true);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);

        // The alert is modal, so the installation is started behind it: it stands for one that was
        // already under way when the alert came up.
        driver.window().contentView().session().installArduinoCli();
        QVERIFY(state.isInstalling());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isInstalling(), waitMs);

        // The one alert says both, the latest last.
        const QString both = QStringLiteral("Failed to read directory: gone\n\n"
                                            "Installation failed with exit code 1");
        // The new error is added after a blank line and not written over the first, which the
        // operator may not have read. The open alert takes on the joined text, so answering it
        // once must leave no second alert behind.
        QVERIFY(state.showError());
        QCOMPARE(state.errorMessage(), both);
        QCOMPARE(driver.alert("Error")->informativeText(), both);
        driver.answer("Error", "OK");
        QVERIFY(!driver.alert("Error"));
        QVERIFY(driver.button("Install Arduino CLI"));
    }
};

// Creates the QApplication that widgets need before running the tests. The include after it brings
// in the meta-object code for the class, which is needed because a Q_OBJECT class is declared in a
// source file here.
QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
