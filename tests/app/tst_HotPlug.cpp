#include "FakeHome.h"
#include "ProcessProbe.h"
#include "StandInDesk.h"
#include "StandInPorts.h"
#include "Transcript.h"
#include "WindowDriver.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Milliseconds. This is an upper bound and not a delay: the QTRY macros poll and go on as soon as
// their condition holds, so the full time is spent when a check fails.
constexpr int waitMs = 20000;

using Desk = StandInDesk;

} // namespace

// The window following boards as they are plugged in and out, against a stand-in watch that says what
// the test tells it to.
class HotPlugTest : public QObject
{
    Q_OBJECT

    static ContentView::Dependencies dependencies()
    {
        ContentView::Dependencies dependencies;
        dependencies.portSystem = std::make_shared<OpenPorts>();
        return dependencies;
    }

    // A QTRY macro that fails returns from the function it stands in, here launchReady, and the
    // calling test would run on. That is why callers look at QTest::currentTestFailed() straight
    // after this call.
    static void launchReady(WindowDriver& driver, const Desk& desk)
    {
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        // One pid means one start of the watch. The scripts written out below append theirs to
        // watch.pids before doing anything else, so the count is reached even by a watch that ends
        // at once.
        QTRY_COMPARE_WITH_TIMEOUT(desk.watchPids().size(), 1, waitMs);
    }

private Q_SLOTS:
    // Fixes the default locale before the first test, so that text formatted with it does not vary
    // with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void boardsComeAndGoAndTheChoiceStays()
    {
        const Desk desk;
        WindowDriver driver(dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        // Compared as a whole at the end, so a single console line caused by any of the events in
        // between fails the test.
        const QString consoleBefore = driver.state().consoleOutput();

        // The only board plugged in is listed and chosen.
        desk.send(Desk::megaAdded("/dev/ttyACM0", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(), QStringList{"/dev/ttyACM0 - Arduino Mega or Mega 2560"},
                                  waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(driver.chosenBoardRows(),
                                  QStringList{"/dev/ttyACM0 - Arduino Mega or Mega 2560"}, waitMs);
        QVERIFY(driver.showsText("1 board found"));

        // A port that is no USB serial port is not listed; a second board makes the choice made for the
        // operator a guess, so it is undone.
        desk.send(Desk::megaAdded("/dev/ttyS0", ""));
        // The order of these two events matters: the watch passes them on in turn, so once ttyACM1
        // is listed the ttyS0 event has been dealt with, and its absence from the rows means
        // something.
        desk.send(Desk::megaAdded("/dev/ttyACM1", "B2"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(),
                                  (QStringList{"/dev/ttyACM0 - Arduino Mega or Mega 2560",
                                               "/dev/ttyACM1 - Arduino Mega or Mega 2560"}),
                                  waitMs);
        // Read without waiting: the tick has to be gone by the time the second row shows.
        QCOMPARE(driver.chosenBoardRows(), QStringList());

        // The operator chooses the second; the first goes and comes back; the choice stays.
        driver.chooseBoard("/dev/ttyACM1 - Arduino Mega or Mega 2560");
        // The id is kept because a row's text holds just the port and the board name. Two Megas
        // used in turn on ttyACM1 read the same, and the id is what tells them apart.
        const QUuid chosen = driver.soleTickedBoard()->id;
        desk.send(Desk::removed("/dev/ttyACM0"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(), QStringList{"/dev/ttyACM1 - Arduino Mega or Mega 2560"},
                                  waitMs);
        QCOMPARE(driver.chosenBoardRows(), QStringList{"/dev/ttyACM1 - Arduino Mega or Mega 2560"});
        desk.send(Desk::megaAdded("/dev/ttyACM0", "A1"));
        // Going from one row to two shows that the return was handled; the choice is then checked
        // against that state and not against an earlier one.
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 2, waitMs);
        QCOMPARE(driver.chosenBoardRows(), QStringList{"/dev/ttyACM1 - Arduino Mega or Mega 2560"});

        // Another board on the chosen board's port (the removal was missed) is not the chosen board.
        desk.send(Desk::megaAdded("/dev/ttyACM1", "C3"));
        // The wait is on the tick and not on the rows, which look the same before and after: C3
        // replaces B2 on ttyACM1, the count stays at 2 and the texts do not change.
        QTRY_VERIFY_WITH_TIMEOUT(driver.soleTickedBoard() == std::nullopt, waitMs);
        QCOMPARE(driver.boardRows().size(), 2);
        QVERIFY(driver.listedBoards().last().id != chosen);

        // Unplugging everything empties the list.
        desk.send(Desk::removed("/dev/ttyACM0"));
        desk.send(Desk::removed("/dev/ttyACM1"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.listedBoards().isEmpty(), waitMs);
        QVERIFY(!driver.showsText("0 boards found"));
        // The events themselves say nothing in the console.
        QCOMPARE(driver.state().consoleOutput(), consoleBefore);
    }

    // Two sources feed one list here: the running watch and the listing that Detect Boards asks
    // for. The test follows the id of the watched board through two detections to show that it is
    // kept and not replaced by a new entry for the same port.
    void detectionMergesWithTheWatchedBoards()
    {
        const Desk desk;
        WindowDriver driver(dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        desk.send(Desk::megaAdded("/dev/ttyACM0", "A1"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.listedBoards().size(), 1, waitMs);
        const QUuid watched = driver.listedBoards().first().id;

        // The listing names the watched board (by its port) and one more the watch has not reported.
        desk.write("listing",
                   "Port         Protocol Type              Board Name FQBN Core\n"
                   "/dev/ttyACM0 serial   Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega "
                   "arduino:avr\n"
                   "/dev/ttyUSB3 serial   Serial Port (USB) Unknown\n\n");
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        // The tally counts what the listing named, including ttyACM0, which was in the window
        // already.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Found 2 USB serial board(s)"),
                                 waitMs);
        // One watched board and two listed ones give 2 rows and not 3, because ttyACM0 is in both
        // sources and is matched by its port.
        QCOMPARE(driver.listedBoards().size(), 2);
        QCOMPARE(driver.listedBoards().first().id, watched);
        QCOMPARE(driver.boardRows().first(), QStringLiteral("/dev/ttyACM0 - Arduino Mega or Mega 2560"));
        // The listing gives this port no board name, so the test fixes the port part of the row
        // and leaves the rest open.
        QVERIFY(driver.boardRows().at(1).startsWith("/dev/ttyUSB3 - "));
        // A detection is a fresh choice: with two boards found, none is ticked.
        QCOMPARE(driver.chosenBoardRows(), QStringList());

        // A board only a listing found goes with the next listing that does not name it; the watched
        // one stays, as the watch has not seen it go.
        desk.write("listing", "");
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isDetecting(), waitMs);
        // From 2 rows to 1: ttyUSB3 goes. The id checked next shows that the row left is the entry
        // the watch made.
        QTRY_COMPARE_WITH_TIMEOUT(driver.listedBoards().size(), 1, waitMs);
        QCOMPARE(driver.listedBoards().first().id, watched);

        // Pulled out, the watched board goes.
        desk.send(Desk::removed("/dev/ttyACM0"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.listedBoards().isEmpty(), waitMs);
    }

    // A cut-off JSON line is sent ahead of a whole event. Both have to be handled: the first is
    // quoted in the console, and the second still lists its board, so one unreadable line does not
    // end the watch.
    void whatTheWatchSaysBesidesEventsGoesToTheConsole()
    {
        const Desk desk;
        WindowDriver driver(dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        // Marks where the console ends now, so that the checks below look at added text alone.
        const qsizetype before = driver.state().consoleOutput().size();
        desk.send("{\"eventType\":\"add\",\"port\":");
        desk.send(Desk::megaAdded("/dev/ttyACM0", "A1"));
        // This board was sent after the broken line, so once it is listed the broken line has been
        // read too.
        QTRY_COMPARE_WITH_TIMEOUT(driver.listedBoards().size(), 1, waitMs);
        const QString added = maskTimestamps(driver.state().consoleOutput().sliced(before));
        QVERIFY2(
            added.startsWith("[T] arduino-cli board list --watch printed a line that is not a board event ("),
            qPrintable(added));
        // Together with the check of the beginning, this leaves open what stands between the
        // parentheses and fixes that the line is quoted unchanged, as the last thing in the
        // console.
        QVERIFY2(added.endsWith("): {\"eventType\":\"add\",\"port\":\n"), qPrintable(added));
    }

    // The script tells its first run from later ones by the file ended-once in its home. The first
    // run prints the event put in for %1, writes an error to stderr and exits with 3. A later run
    // finds the file and follows the events from their first line (tail -n +1), so an event sent
    // before tail is up is not lost.
    void aWatchThatEndsFallsBackToDetectAndIsRestartedOnReturn()
    {
        // The watch reports one board and ends with an error the first time; after that it follows.
        const Desk desk(
            QStringLiteral("case \"$1 $2\" in\n"
                           "  'board list')\n"
                           "    if [ \"$3\" = --watch ]; then\n"
                           "      echo $$ >> \"$HOME/watch.pids\"\n"
                           "      if [ ! -e \"$HOME/ended-once\" ]; then\n"
                           "        touch \"$HOME/ended-once\"\n"
                           "        echo '%1'\n"
                           "        echo '{\"error\":\"Error starting discovery: permission denied\"}' >&2\n"
                           "        exit 3\n"
                           "      fi\n"
                           "      exec tail -n +1 -F -s 0.05 \"$HOME/events\" 2>/dev/null\n"
                           "    fi\n"
                           "    cat \"$HOME/listing\" ;;\n"
                           "  *) exit 9 ;;\n"
                           "esac\n")
                .arg(Desk::megaAdded("/dev/ttyACM0", "A1")));
        WindowDriver driver(dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        // These words with their full stop close the exit notice, so waiting for them makes sure
        // that the whole message is there before it is compared.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Detect Boards."), waitMs);
        const QString console = maskTimestamps(driver.state().consoleOutput());
        // The first line carries the text of the "error" field from the script's stderr without
        // the JSON around it, and the 3 in the second is the script's exit code. The order is
        // fixed as well: the reason, then the consequence.
        QVERIFY2(console.endsWith(
                     "[T] arduino-cli board list --watch: Error starting discovery: permission denied\n"
                     "[T] arduino-cli board list --watch exited with code 3. Boards plugged in or "
                     "out now show only after Detect Boards.\n"),
                 qPrintable(console));
        // The board it reported stays listed; Detect Boards still works.
        QCOMPARE(driver.boardRows(), QStringList{"/dev/ttyACM0 - Arduino Mega or Mega 2560"});
        desk.write("listing", "Port         Protocol Type\n/dev/ttyACM1 serial   Serial Port (USB)\n");
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Found 1 USB serial board(s)"),
                                 waitMs);
        // ttyACM0 goes although a watch reported it. While a watch runs, such a board outlasts a
        // listing that does not name it, as detectionMergesWithTheWatchedBoards shows; here that
        // watch has ended.
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 1, waitMs);
        QVERIFY(driver.boardRows().first().startsWith("/dev/ttyACM1 - "));

        // Leaving the ready column and coming back starts the watch again, which follows boards again.
        driver.state().setArduinoCliInstalled(false);
        driver.state().setArduinoCliInstalled(true);
        // The pid file is appended to, so 2 stands for the run that ended and the one just
        // started.
        QTRY_COMPARE_WITH_TIMEOUT(desk.watchPids().size(), 2, waitMs);
        desk.send(Desk::megaAdded("/dev/ttyACM2", "C3"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.boardRows().contains("/dev/ttyACM2 - Arduino Mega or Mega 2560"),
                                 waitMs);
    }

    // The script ends in exec sleep 600, which keeps the pid it recorded and would outlast the 20
    // second waits by far. If that process is gone within them, it did not end by finishing its
    // script.
    void aWatchThatPrintsTextIsGivenUpOnce()
    {
        // A tool that answers the watch with its help text, 20,000 lines of it, then waits.
        const Desk desk(
            QStringLiteral("case \"$1 $2\" in\n"
                           "  'board list')\n"
                           "    if [ \"$3\" = --watch ]; then\n"
                           "      echo $$ >> \"$HOME/watch.pids\"\n"
                           "      for i in $(seq 1 20000); do\n"
                           "        echo \"Usage: arduino-cli board list [flags] (line $i of a help "
                           "text much longer than the console should quote whole)\"\n"
                           "      done\n"
                           "      exec sleep 600\n"
                           "    fi\n"
                           "    cat \"$HOME/listing\" ;;\n"
                           "  *) exit 9 ;;\n"
                           "esac\n"));
        WindowDriver driver(dependencies());
        launchReady(driver, desk);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Detect Boards."), waitMs);
        const pid_t watch = desk.watchPids().first();
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(watch), waitMs);
        // Leaves time for lines still on their way from the process to reach the console. Counting
        // at once could pass before a surplus line had arrived.
        QTest::qWait(500);
        const QString console = maskTimestamps(driver.state().consoleOutput());
        // Of 20,000 lines three mentions remain. One is the quotation in the closing notice
        // checked next, so the other two stand before it.
        QCOMPARE(console.count(QStringLiteral("Usage: arduino-cli board list")), 3);
        QVERIFY2(
            console.endsWith(QStringLiteral(
                "[T] arduino-cli board list --watch printed 3 lines that are not board events (the first: "
                "\"Usage: arduino-cli board list [flags] (line 1 of a help text much longer than th…\") "
                "and was stopped. Boards plugged in or out now show only after Detect Boards.\n")),
            qPrintable(console.right(600)));

        // Detect Boards works as when the watch cannot start.
        desk.write("listing", "Port         Protocol Type\n/dev/ttyACM1 serial   Serial Port (USB)\n");
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Found 1 USB serial board(s)"),
                                 waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 1, waitMs);
        QVERIFY(driver.boardRows().first().startsWith("/dev/ttyACM1 - "));
        // Still the one start from launchReady: a detection does not bring back a watch that was
        // given up.
        QCOMPARE(desk.watchPids().size(), 1);
    }

    void theWatchEndsWhenTheReadyColumnIsLeftOrTheWindowCloses()
    {
        const Desk desk;
        // Declared outside the inner block because the pid is still needed after the driver, and
        // the window with it, has been destroyed at the end of that block.
        QList<pid_t> pids;
        {
            WindowDriver driver(dependencies());
            launchReady(driver, desk);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(isAlive(desk.watchPids().first()));
            driver.state().setArduinoCliInstalled(false);
            QTRY_VERIFY_WITH_TIMEOUT(!isAlive(desk.watchPids().first()), waitMs);
            const QString console = driver.state().consoleOutput();
            // A watch ended by the window itself is not reported, unlike one that exits on its
            // own, which gets the "exited with code" notice.
            QVERIFY2(!console.contains("board list --watch"), qPrintable(console));

            driver.state().setArduinoCliInstalled(true);
            QTRY_COMPARE_WITH_TIMEOUT(desk.watchPids().size(), 2, waitMs);
            pids = desk.watchPids();
            // Establishes that the second watch runs, without which finding it gone after the
            // block would prove nothing.
            QTRY_VERIFY_WITH_TIMEOUT(isAlive(pids.last()), waitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pids.last()), waitMs);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(HotPlugTest)
#include "tst_HotPlug.moc"
