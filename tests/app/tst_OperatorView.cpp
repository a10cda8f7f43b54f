/*
 * Drives a whole window through WindowDriver while a shell script plays the part of arduino-cli,
 * and checks the operator view by what its labels, menus, counts and cues say. Most tests write
 * the ports that should fail or hang, launch the window, enter the view, start the station and
 * then send board events; the outcome of each upload comes back through the session and is polled
 * until it matches. The desk and the Seams are declared before the driver because the window uses
 * them until it is destroyed. A failed check inside a helper leaves that helper alone, so tests
 * ask currentTestFailed() before they go on.
 */
#include "StandInDesk.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "station/StationSettings.h"
#include "ui/BoardTile.h"
#include "ui/OperatorView.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

// The passphrase table has a column of std::optional<QString>, and Qt Test carries column values
// by their meta type.
Q_DECLARE_METATYPE(OperatorCue)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The upper limit of each polled wait. The QTRY macros go on as soon as their condition holds, so
// a long limit costs time only when a test fails. It must stay below the 60 s for which the script
// hangs, or a hanging upload could end while a test still waits to see it.
constexpr int waitMs = 20000;

// A stand-in arduino-cli whose watch prints what a test appends to ~/events. Its upload fails on the
// ports listed in ~/failing, as avrdude does when another program holds the port; stops a third into
// writing on those in ~/hanging; and succeeds on every other.
const QString toolBody = QStringLiteral(
    "case \"$1\" in\n"
    "  board) [ \"$3\" = --watch ] && exec tail -n +1 -F -s 0.05 \"$HOME/events\" 2>/dev/null; true ;;\n"
    "  upload)\n"
    "    if grep -qxF -- \"$5\" \"$HOME/failing\" 2>/dev/null; then\n"
    "      echo \"avrdude: ser_open(): can't open device \\\"$5\\\": Device or resource busy\" >&2; exit 1\n"
    "    fi\n"
    "    if grep -qxF -- \"$5\" \"$HOME/hanging\" 2>/dev/null; then\n"
    "      printf '\\nWriting | ################                                   | 32%% 0.50s' >&2\n"
    "      exec sleep 60\n"
    "    fi\n"
    "    sleep 0.2; echo 'avrdude: 1 bytes of flash verified' >&2 ;;\n"
    "  *) exit 9 ;;\n"
    "esac\n");

// Gives port(3) as /dev/ttyACM3. The tests use the numbers 0 to 9, and one of them builds the
// serial number from the last character, which tells boards apart only while there is a single
// digit.
QString port(int number)
{
    return QStringLiteral("/dev/ttyACM%1").arg(number);
}

// The reason a tile shows for a port listed in the failing file. It is the line the script prints
// to stderr without its leading "avrdude: ", so the two texts have to be changed together.
QString reasonOn(const QString& port)
{
    return QStringLiteral("ser_open(): can't open device \"%1\": Device or resource busy").arg(port);
}

// What a test hands the window besides the desk: the passphrase dialog's answers and the sounds' player.
struct Seams
{
    // Taken from the front, one for each question. An entry without a value is a dialog that was
    // cancelled.
    QList<std::optional<QString>> answers;
    // Counts each question, also one that finds no answer left, so a test can prove that nothing
    // was asked.
    int asked = 0;
    // Cues in the order the window played them.
    QList<OperatorCue> played;
};

// Takes the desk's dependencies and replaces two of them. Both lambdas hold the Seams by
// reference, so the Seams must outlive the window built from the result.
ContentView::Dependencies withSeams(const WindowDesk& desk, Seams& seams)
{
    ContentView::Dependencies dependencies = desk.dependencies();
    dependencies.passphraseAsker = [&seams]() -> std::optional<QString> {
        ++seams.asked;
        // With no answers left the dialog counts as cancelled, so an unexpected question cannot
        // let the window out of the view.
        return seams.answers.isEmpty() ? std::nullopt : seams.answers.takeFirst();
    };
    dependencies.cuePlayer = [&seams](OperatorCue cue) { seams.played.append(cue); };
    return dependencies;
}

// Finds an entry by its exact text, or returns null. Some callers use the result at once, so
// renaming a menu entry means changing the text here in the tests too.
QAction* actionOf(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Every text the window's labels show.
QStringList labelTexts(QWidget& window)
{
    QStringList texts;
    // findChildren goes down through the whole widget tree and does not look at visibility, so the
    // text of a hidden label is included.
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

} // namespace

// The operator view through the window: what it locks, how it is left, how its tiles read at a laptop's
// size, and when it sounds.
class OperatorViewTest : public QObject
{
    Q_OBJECT

    static void launch(WindowDriver& driver)
    {
        // Brings the window to the state the tests start from: steps shown, image chosen, and the
        // first listing of boards finished. The last wait matters because a board found by that
        // listing is treated differently from one plugged in later.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedImageReport().has_value(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.window().contentView().station().tracker().isListingBoardsPresent(),
                                 waitMs);
    }

    // Goes through the menu entry as a user would. The wait at the end looks at the state the
    // window reached and not at the one asked for, because leaving can be refused: after a wrong
    // passphrase the view is still on, and the helper then waits for it to be visible.
    static void setOperatorView(WindowDriver& driver, bool on)
    {
        QMenu* view = driver.menu("View");
        QVERIFY(view);
        QAction* action = actionOf(*view, "Operator View");
        QVERIFY(action && action->isCheckable());
        // Triggering a checkable action flips it, so an entry that already has the wanted state
        // must be left alone.
        if (action->isChecked() != on)
            action->trigger();
        // A screen put in place is shown from the event loop.
        if (driver.state().operatorView())
            QTRY_VERIFY_WITH_TIMEOUT(operatorView(driver), waitMs);
    }

    // Null while the view is not on screen, which is why tests also use it as a yes or no. It
    // looks the view up afresh on each call.
    static OperatorView* operatorView(WindowDriver& driver) { return driver.visible<OperatorView>(); }

    // Starts station mode with the view's own button.
    static void startStation(WindowDriver& driver)
    {
        // The text is checked before the click because the same button also stops the station: a
        // click while it reads "Stop" would do the opposite.
        OperatorView* view = operatorView(driver);
        QVERIFY(view);
        QCOMPARE(view->stationButton().text(), QStringLiteral("Start"));
        QTest::mouseClick(&view->stationButton(), Qt::LeftButton);
        QVERIFY(driver.state().stationMode());
        QCOMPARE(view->stationButton().text(), QStringLiteral("Stop"));
    }

    // One line for each tile in the view's own order, such as "/dev/ttyACM0 | PASS", so that a
    // single comparison covers slot, result and order.
    static QStringList tileTexts(OperatorView& view)
    {
        QStringList texts;
        for (const BoardTile* tile : view.tiles())
            texts.append(tile->titleLabel().text() + " | " + tile->face().text());
        return texts;
    }

    // What keeps the label from showing its text whole, in letters at least 28 px high (no word wider than
    // the label, every wrapped line within its height), or nothing when it does.
    static QString notWhole(const QLabel& label, const QString& what)
    {
        // The checks run from the font to the fit and stop at the first problem, so one label
        // gives at most one message.
        const QFontMetrics metrics(label.font());
        // pixelSize() is -1 for a font that was sized in points, so such a font is reported here
        // as well.
        if (label.font().pixelSize() < BoardTile::minimumTextPixels)
            return QStringLiteral("%1: %2 px").arg(what).arg(label.font().pixelSize());
        if (!label.isVisible() || label.height() < BoardTile::minimumTextPixels)
            return QStringLiteral("%1: hidden or %2 px tall").arg(what).arg(label.height());
        // The width left for text once the frame and margins are taken off.
        const int width = label.contentsRect().width();
        // Word wrap does not break inside a word, so a word that is too wide would be cut off even
        // where the height is enough. Only spaces split the text, so a port such as /dev/ttyACM1
        // has to fit as one piece.
        for (const QString& word : label.text().split(u' ', Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > width)
                return QStringLiteral("%1: \"%2\" is wider than %3 px").arg(what, word).arg(width);
        // A wrapped label needs the height of its lines at its present width. One that is 60 px
        // tall and needs 90 px is reported as "60 px tall for 90". A label without wrapping has to
        // hold its whole text on one line instead.
        if (label.wordWrap()) {
            if (label.height() < label.heightForWidth(label.width()))
                return QStringLiteral("%1: %2 px tall for %3")
                    .arg(what)
                    .arg(label.height())
                    .arg(label.heightForWidth(label.width()));
        } else if (metrics.horizontalAdvance(label.text()) > width || label.height() < metrics.height()) {
            return QStringLiteral("%1: %2 by %3 px for text %4 by %5 px")
                .arg(what)
                .arg(width)
                .arg(label.height())
                .arg(metrics.horizontalAdvance(label.text()))
                .arg(metrics.height());
        }
        return {};
    }

    // Every label of the view that is not whole, once its layout has settled.
    static QStringList notWhole(const OperatorView& view)
    {
        QStringList problems;
        for (const BoardTile* tile : view.tiles()) {
            const QString name = tile->titleLabel().text();
            problems.append(notWhole(tile->titleLabel(), name + "'s slot"));
            problems.append(notWhole(tile->wordLabel(), name + "'s word"));
            // A pass, a wait or a run has nothing under its word.
            if (!tile->detailLabel().text().isEmpty())
                problems.append(notWhole(tile->detailLabel(), name + "'s reason"));
        }
        for (const QLabel* header : {&view.imageLabel(), &view.countsLabel()})
            problems.append(notWhole(*header, "the header"));
        // A label that fits adds an empty string, and these are dropped here, so an empty list
        // means that no problem was found.
        problems.removeAll(QString());
        return problems;
    }

private Q_SLOTS:
    // Qt Test runs this before the first test. It fixes the default locale, so text formatted
    // through it does not change with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void nothingThatChangesTheJobIsAvailableInTheView()
    {
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        Seams seams;
        WindowDriver driver(withSeams(desk, seams));
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        QMenu* station = driver.menu("Station");
        QVERIFY(station);
        // Square brackets mark an entry that cannot be chosen. The first one is in brackets at the
        // desk too, so entering the view changes the six after it.
        const QStringList atTheDesk{"[Use the changed image]", "Retry a Failed Upload", "Boot Check...",
                                    "Serial Numbers...", "Name a Slot", "Fleet Store...", "Reset Counts"};
        QMenu* file = driver.menu("File");
        QVERIFY(file);
        // Kept as the measure for later: in the view the entries that have nothing to do with jobs
        // must still match it, and after leaving the whole list must.
        const QStringList fileAtTheDesk = WindowDriver::entries(*file);
        QVERIFY2(fileAtTheDesk.contains("New Job from Current Settings...") && fileAtTheDesk.contains("Open Job..."),
                 qPrintable(fileAtTheDesk.join(u", ")));
        QCOMPARE(WindowDriver::entries(*station), atTheDesk);

        setOperatorView(driver, true);
        QVERIFY(driver.state().operatorView());
        QTRY_VERIFY_WITH_TIMEOUT(operatorView(driver), waitMs);
        QVERIFY(!driver.visible<WorkflowPanel>());
        // The lookups give null for a control that cannot be reached, so these lines check that
        // the steps are gone from the screen. canChooseFirmware() then checks the rule behind
        // them, apart from any widget.
        QVERIFY(!driver.button("Browse..."));
        QVERIFY(!driver.picker("Firmware image"));
        QVERIFY(!WorkflowPanel::canChooseFirmware(driver.state()));
        QCOMPARE(WindowDriver::entries(*station),
                 (QStringList{"[Use the changed image]", "[Retry a Failed Upload]", "[Boot Check...]",
                              "[Serial Numbers...]", "[Name a Slot]", "[Fleet Store...]", "[Reset Counts]"}));
        // No job is made, opened, saved or closed from the view; what only reads the record or the
        // transcript stays as it was at the desk.
        const QStringList jobEntries{"New Job from Current Settings...", "Open Job...", "Open Recent Job",
                                     "Save Job As...", "Close Job"};
        for (const QString& entry : WindowDriver::entries(*file)) {
            // Takes the brackets off to get the bare name: "[Close Job]" has 11 characters, and
            // the 9 from index 1 are "Close Job".
            const QString name = entry.startsWith(u'[') ? entry.mid(1, entry.size() - 2) : entry;
            if (jobEntries.contains(name))
                QVERIFY2(entry.startsWith(u'['), qPrintable(entry));
            else
                QVERIFY2(fileAtTheDesk.contains(entry), qPrintable(entry));
        }
        QVERIFY(actionOf(*driver.menu("View"), "Operator View")->isChecked());

        // With no passphrase set, leaving asks nothing and gives it all back.
        setOperatorView(driver, false);
        QCOMPARE(seams.asked, 0);
        QVERIFY(!driver.state().operatorView());
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QVERIFY(driver.button("Browse...") && driver.button("Browse...")->isEnabled());
        QCOMPARE(WindowDriver::entries(*station), atTheDesk);
        QCOMPARE(WindowDriver::entries(*file), fileAtTheDesk);
        QVERIFY(!actionOf(*driver.menu("View"), "Operator View")->isChecked());
    }

    void aWindowAskedToStartInTheViewNeverShowsTheSteps()
    {
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        // Sent before the window exists. The script's watch reads the events file from its first
        // line, so a board written early is still reported once the watch starts.
        desk.boards().send(StandInDesk::megaAdded(port(0), "SN0"));
        Seams seams;
        WindowDriver driver(withSeams(desk, seams));
        // As a job that asks for it does, before the window is shown.
        driver.window().enterOperatorView();
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(operatorView(driver), waitMs);
        QVERIFY(!driver.visible<WorkflowPanel>());
        QVERIFY(actionOf(*driver.menu("View"), "Operator View")->isChecked());
        // The boards are followed as on the desk.
        QTRY_COMPARE_WITH_TIMEOUT(tileTexts(*operatorView(driver)), QStringList{port(0) + " | Idle"}, waitMs);
        QCOMPARE(operatorView(driver)->imageLabel().text(), QStringLiteral("No image chosen"));
        // The keyboard is on its one control.
        QPushButton& button = operatorView(driver)->stationButton();
        QTRY_VERIFY_WITH_TIMEOUT(button.hasFocus(), waitMs);
        // Space presses a focused QPushButton, so this starts the station without the mouse.
        QTest::keyClick(&button, Qt::Key_Space);
        QVERIFY(driver.state().stationMode());
        QCOMPARE(button.text(), QStringLiteral("Stop"));
    }

    void leavingTheViewAsksForThePassphraseWhenOneIsSet_data()
    {
        QTest::addColumn<bool>("passphraseSet");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("leaves");

        // An empty typed value means two things in this table: here no question is expected at
        // all, while in the last row the question is asked and cancelled.
        QTest::newRow("none set: left without asking") << false << std::optional<QString>() << true;
        QTest::newRow("the right one") << true << std::optional<QString>("correct horse") << true;
        QTest::newRow("a wrong one") << true << std::optional<QString>("battery staple") << false;
        QTest::newRow("asking cancelled") << true << std::optional<QString>() << false;
    }

    void leavingTheViewAsksForThePassphraseWhenOneIsSet()
    {
        QFETCH(bool, passphraseSet);
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, leaves);
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        Seams seams;
        // Queued even where no passphrase is set. The count of questions then shows that the
        // answer was not called for.
        seams.answers.append(typed);
        WindowDriver driver(withSeams(desk, seams));
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        WindowSession& session = driver.window().contentView().session();
        // Left empty, the check means that no passphrase is set, and leaving must then work
        // without a question.
        PassphraseCheck check;
        if (passphraseSet)
            check = [](const QString& passphrase) { return passphrase == QStringLiteral("correct horse"); };
        // The job is opened before the view is entered, so the header can name it. Of the 64
        // characters of the hash, the image label shows the first 12.
        session.openOperatorJob(OperatorJobSummary{"Mega line A", "blink.hex", QString(64, u'a')}, check);
        driver.window().enterOperatorView();
        QTRY_VERIFY_WITH_TIMEOUT(operatorView(driver), waitMs);
        OperatorView* view = operatorView(driver);
        QVERIFY(view);
        QCOMPARE(view->jobLabel().text(), QStringLiteral("Mega line A"));
        QCOMPARE(view->imageLabel().text(), QStringLiteral("blink.hex · SHA-256 aaaaaaaaaaaa"));

        setOperatorView(driver, false);
        QCOMPARE(seams.asked, passphraseSet ? 1 : 0);
        QCOMPARE(driver.state().operatorView(), !leaves);
        // Triggering the entry has already flipped its check mark, so when leaving is refused the
        // window has to set the mark back.
        QCOMPARE(actionOf(*driver.menu("View"), "Operator View")->isChecked(), !leaves);
        QTRY_COMPARE_WITH_TIMEOUT(bool(operatorView(driver)), !leaves, waitMs);
        // True in one row only, the one with a wrong passphrase. A cancelled question also keeps
        // the view but must raise no alert, since nothing wrong was typed.
        const bool wrong = passphraseSet && typed && !leaves;
        QMessageBox* alert = driver.alert("Error");
        QCOMPARE(bool(alert), wrong);
        if (wrong) {
            QCOMPARE(alert->informativeText(),
                     QStringLiteral("The passphrase is not right; the operator view stays."));
            QVERIFY(driver.state().consoleOutput().contains(
                "The passphrase is not right; the operator view stays."));
        }
        // What was typed is shown and kept nowhere.
        if (typed) {
            QVERIFY(!driver.state().consoleOutput().contains(*typed));
            QVERIFY(!driver.state().errorMessage().contains(*typed));
            for (const QString& text : labelTexts(driver.window()))
                QVERIFY2(!text.contains(*typed), qPrintable(text));
        }
    }

    void everyTileReadsWholeAtALaptopsSize_data()
    {
        QTest::addColumn<int>("boards");
        for (const int boards : {1, 4, 8})
            QTest::addRow("%d board(s)", boards) << boards;
    }

    void everyTileReadsWholeAtALaptopsSize()
    {
        QFETCH(int, boards);
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        QStringList ports;
        for (int number = 0; number < boards; ++number)
            ports.append(port(number));
        // Written before any board is sent, so that each upload finds its port in the list. The
        // script matches whole lines, hence one port to a line.
        desk.boards().write("failing", ports.join(u'\n') + u'\n');
        Seams seams;
        WindowDriver driver(withSeams(desk, seams));
        driver.window().resize(1366, 768);
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        setOperatorView(driver, true);
        startStation(driver);
        if (QTest::currentTestFailed())
            return;
        // Plugged in after the station has started, because a board that was there before would
        // wait to be replugged and not be flashed.
        for (const QString& plugged : ports)
            desk.boards().send(StandInDesk::megaAdded(plugged, "SN" + plugged.right(1)));
        QTRY_COMPARE_WITH_TIMEOUT(driver.window().contentView().session().operatorCounts().failed(), boards,
                                  waitMs);
        OperatorView* view = operatorView(driver);
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->tiles().size(), boards, waitMs);
        QCoreApplication::processEvents();
        // A layout that needs more room than the window has can make the window grow. The size is
        // checked again so that the fit below is really measured at 1366 by 768.
        QCOMPARE(driver.window().size(), QSize(1366, 768));
        QStringList expected;
        for (const QString& plugged : ports)
            expected.append(plugged + " | FAIL: " + reasonOn(plugged));
        QCOMPARE(tileTexts(*view), expected);

        // A tile's word takes its size from the tile's width, which asks its column for one more layout:
        // what an operator reads is the layout once it has settled.
        QTRY_VERIFY2_WITH_TIMEOUT(notWhole(*view).isEmpty(), qPrintable(notWhole(*view).join(u"; ")), waitMs);
        // Tile positions are mapped into the window's coordinates, so a tile pushed past an edge
        // by its neighbours is found even when its own labels fit.
        const QRect shown = driver.window().rect();
        for (const BoardTile* tile : view->tiles()) {
            const QString name = tile->titleLabel().text();
            QVERIFY2(shown.contains(QRect(tile->mapTo(&driver.window(), QPoint(0, 0)), tile->size())),
                     qPrintable(name + " lies outside the window"));
            // Any word a tile may say fits it without going below the smallest size.
            QFont smallest = tile->wordLabel().font();
            // Measured with a copy of the tile's font at the smallest size allowed. These words
            // are not on the tiles now, so the check on the shown labels could not cover them.
            smallest.setPixelSize(BoardTile::minimumTextPixels);
            for (const char* word : {"CANCELLED", "Verifying", "Flashing", "Retrying", "Waiting"})
                QVERIFY(QFontMetrics(smallest).horizontalAdvance(QString::fromLatin1(word)) <=
                        tile->wordLabel().contentsRect().width());
        }
        // With no passes the yield is 0 % for any number of failures.
        QCOMPARE(view->countsLabel().text(), QStringLiteral("Passed 0 · Failed %1 · Yield 0 %").arg(boards));
        driver.saveScreenshot(QStringLiteral("operator-view-%1-boards").arg(boards));
    }

    void fourTilesForTheReadme()
    {
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        desk.boards().send(StandInDesk::megaAdded(port(3), "SN3")); // there before station mode
        desk.boards().write("failing", port(1) + u'\n');
        // For this port the script prints a progress line at 32% and then sleeps, which holds the
        // tile at "Flashing 32 %" long enough to be compared and pictured.
        desk.boards().write("hanging", port(2) + u'\n');
        Seams seams;
        WindowDriver driver(withSeams(desk, seams));
        driver.window().resize(1366, 768);
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        WindowSession& session = driver.window().contentView().session();
        session.openOperatorJob(OperatorJobSummary{"Mega 2560 controller, line A", "blink.hex",
                                                   driver.state().selectedImageReport()->sha256});
        setOperatorView(driver, true);
        startStation(driver);
        if (QTest::currentTestFailed())
            return;
        for (const int number : {0, 1, 2})
            desk.boards().send(StandInDesk::megaAdded(port(number), "SN" + QString::number(number)));
        OperatorView* view = operatorView(driver);
        QVERIFY(view);
        // The four tiles are polled as one list, because the test needs all of these states to be
        // on screen at the same moment.
        QTRY_COMPARE_WITH_TIMEOUT(
            tileTexts(*view),
            (QStringList{port(0) + " | PASS", port(1) + " | FAIL: " + reasonOn(port(1)),
                         port(2) + " | Flashing 32 %", port(3) + " | Replug to flash it"}),
            waitMs);
        // Only finished uploads count: one pass out of two results is 50 %. The board still
        // flashing and the one waiting to be replugged are left out.
        QCOMPARE(view->countsLabel().text(), QStringLiteral("Passed 1 · Failed 1 · Yield 50 %"));
        QVERIFY(view->imageLabel().text().startsWith("blink.hex · SHA-256 "));
        // Only the number of each cue is compared, so the pass and the failure may finish in
        // either order.
        QCOMPARE(seams.played.count(OperatorCue::Pass), 1);
        QCOMPARE(seams.played.count(OperatorCue::Fail), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(notWhole(*view).isEmpty(), qPrintable(notWhole(*view).join(u"; ")), waitMs);
        driver.saveScreenshot(QStringLiteral("operator-view"));
        // The hanging upload would otherwise run on for the rest of its sleep. Cancelling it also
        // shows that the tile changes from its progress to CANCELLED.
        session.cancelAll();
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tileTexts(*view).at(2), port(2) + " | CANCELLED", waitMs);
    }

    void theTonesPlayedWhereNoAudioDeviceIsAreSilentAndHarmless()
    {
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms});
        desk.boards().write("failing", port(1) + u'\n');
        // The window's own player: the offscreen platform has no audio device to play on.
        WindowDriver driver(desk.dependencies());
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        setOperatorView(driver, true);
        startStation(driver);
        if (QTest::currentTestFailed())
            return;
        OperatorCounts& counts = driver.window().contentView().session().operatorCounts();
        desk.boards().send(StandInDesk::megaAdded(port(0), "SN0"));
        desk.boards().send(StandInDesk::megaAdded(port(1), "SN1"));
        QTRY_VERIFY_WITH_TIMEOUT(counts.passed() == 1 && counts.failed() == 1, waitMs);
        // Keeps the event loop running a little longer, so that an error reported late by the
        // player has time to show before the alert is looked for.
        QTest::qWait(300);
        // Nothing is told of the sound, and the view goes on.
        QVERIFY2(!driver.alert("Error"), qPrintable(driver.state().errorMessage()));
        QCOMPARE(tileTexts(*operatorView(driver)),
                 (QStringList{port(0) + " | PASS", port(1) + " | FAIL: " + reasonOn(port(1))}));
        // One more board after both tones shows that the station still flashes and counts.
        desk.boards().send(StandInDesk::megaAdded(port(2), "SN2"));
        QTRY_COMPARE_WITH_TIMEOUT(counts.passed(), 2, waitMs);
        // The two tones are there to be played where a device is: short WAV files, one unlike the other.
        QFile pass(":/sounds/pass.wav");
        QFile fail(":/sounds/fail.wav");
        QVERIFY(pass.open(QIODevice::ReadOnly) && fail.open(QIODevice::ReadOnly));
        const QByteArray passBytes = pass.readAll();
        const QByteArray failBytes = fail.readAll();
        for (const QByteArray& tone : {passBytes, failBytes}) {
            // A WAV file starts with "RIFF", then four bytes of size, then "WAVE" at offset 8.
            QVERIFY(tone.startsWith("RIFF") && tone.mid(8, 4) == "WAVE");
            QVERIFY(tone.size() < 64 * 1024);
        }
        QVERIFY(passBytes != failBytes);
    }

    void eachPassAndFailureSoundsInTheViewUnlessSwitchedOff()
    {
        const WindowDesk desk({.tool = toolBody, .firstListingSettling = 300ms, .remembers = true});
        desk.boards().write("failing", port(9) + u'\n');
        Seams seams;
        {
            // The inner block destroys the first window before the settings file is read and a
            // second window is opened on it. The desk and the Seams live outside the block and
            // serve both windows.
            WindowDriver driver(withSeams(desk, seams));
            launch(driver);
            if (QTest::currentTestFailed())
                return;
            OperatorCounts& counts = driver.window().contentView().session().operatorCounts();
            QAction* sounds = actionOf(*driver.menu("View"), "Sounds");
            QVERIFY(sounds && sounds->isCheckable() && sounds->isChecked());

            // At the desk the station stays quiet.
            QTest::mouseClick(driver.checkBox("Upload automatically when a board is plugged in"),
                              Qt::LeftButton);
            QVERIFY(driver.state().stationMode());
            desk.boards().send(StandInDesk::megaAdded(port(0), "SN0"));
            QTRY_COMPARE_WITH_TIMEOUT(counts.passed(), 1, waitMs);
            QVERIFY(seams.played.isEmpty());

            // In the view, a pass and a failure each have their sound, in the order they came.
            setOperatorView(driver, true);
            desk.boards().send(StandInDesk::megaAdded(port(1), "SN1"));
            QTRY_COMPARE_WITH_TIMEOUT(counts.passed(), 2, waitMs);
            // Sent only after the pass has been counted, so the order of the two cues is fixed and
            // the lists can be compared directly.
            desk.boards().send(StandInDesk::megaAdded(port(9), "SN9"));
            QTRY_COMPARE_WITH_TIMEOUT(counts.failed(), 1, waitMs);
            QCOMPARE(seams.played, (QList<OperatorCue>{OperatorCue::Pass, OperatorCue::Fail}));

            // Switched off, nothing sounds, and that is remembered.
            sounds->trigger();
            QVERIFY(!sounds->isChecked());
            desk.boards().send(StandInDesk::megaAdded(port(2), "SN2"));
            QTRY_COMPARE_WITH_TIMEOUT(counts.passed(), 3, waitMs);
            // Still the two cues from before, although a third pass has been counted.
            QCOMPARE(seams.played.size(), 2);
            // Lets the upload finish before the block ends and takes the window with it.
            QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        }
        QVERIFY(!StationSettings(desk.settingsFile()).operatorSounds());
        // The second window is not shown: its menu already has the remembered setting once it is
        // constructed.
        WindowDriver again(withSeams(desk, seams));
        QVERIFY(!actionOf(*again.menu("View"), "Sounds")->isChecked());
    }
};

// Supplies main() with the application object and runs the private slots as tests. The class is
// declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(OperatorViewTest)
#include "tst_OperatorView.moc"
