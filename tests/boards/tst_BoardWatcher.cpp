/*
 * Runs the watcher against shell scripts that take the place of arduino-cli in a temporary home,
 * and checks what it reports through its signals and its board list. FeedingTool is the
 * long-running script: the test appends JSON lines to a file, the script prints them, and the
 * watcher turns them into additions, removals or messages. Other scripts exit, get killed or print
 * plain text, to show how a watch ends and with which reason. As the tool is a real process,
 * results are awaited with QTRY macros, and its pid tells whether it is gone.
 */
#include "FakeHome.h"
#include "ProcessProbe.h"
#include "boards/BoardWatcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Must equal the name spelled out in added(), as the expected lists are built from it.
const QString mega = QStringLiteral("Arduino Mega or Mega 2560");

// The tool's JSON written with single quotes, which reads better here than escaped double quotes.
QByteArray json(const QString& singleQuoted)
{
    return singleQuoted.toUtf8().replace('\'', '"');
}

// Returns the line without its line break, which print() adds. Both arguments are filled in by a
// single arg() call, so a "%2" inside the port would not be replaced in turn.
QByteArray added(const QString& port, const QString& serialNumber)
{
    return json(QStringLiteral("{'eventType':'add','matching_boards':[{'name':'Arduino Mega or Mega 2560',"
                               "'fqbn':'arduino:avr:mega'}],'port':{'address':'%1','label':'%1','protocol':"
                               "'serial','protocol_label':'Serial Port (USB)','properties':{'pid':'0x0042',"
                               "'serialNumber':'%2','vid':'0x2341'},'hardware_id':'%2'}}")
                    .arg(port, serialNumber));
}

// Carries no serial number, so the watcher has to match the board by its port.
QByteArray removed(const QString& port)
{
    return json(
        QStringLiteral("{'eventType':'remove','port':{'address':'%1','protocol':'serial','properties':{}}}")
            .arg(port));
}

// A valid event that must not lead to a board, unlike a line the parser rejects.
const QByteArray builtInUart = json("{'eventType':'add','port':{'address':'/dev/ttyS0','label':'/dev/ttyS0',"
                                    "'protocol':'serial','protocol_label':'Serial Port','properties':{}}}");

// A stand-in watch that prints the lines of ~/feed as the test appends them, and runs until it is ended.
// It notes its pid, so the test can see that nothing of it is left.
class FeedingTool
{
public:
    explicit FeedingTool(const FakeHome& home)
        : m_feed(home.path() + QStringLiteral("/feed"))
        , m_pidFile(home.path() + QStringLiteral("/watch.pid"))
    {
        // The script first checks the exact arguments and the pinned language, and exits with 99
        // or 98 if they differ. exec keeps the shell's pid, so the number in watch.pid is that of
        // tail, the process that goes on running. "-n +1" prints the feed from its first line, so
        // lines written before the start are delivered too.
        home.writeTool(QStringLiteral(
            R"([ "$*" = "board list --watch --format jsonmini" ] || { echo "unexpected: $*" >&2; exit 99; }
[ "$ARDUINO_LOCALE" = en ] || { echo "language not pinned" >&2; exit 98; }
echo $$ > "$HOME/watch.pid"
exec tail -s 0.05 -n +1 -f "$HOME/feed")"));
        // Creates the feed empty, so that tail finds a file to follow even when the test has not
        // printed anything yet.
        QFile(m_feed).open(QIODevice::WriteOnly);
    }

    void print(const QList<QByteArray>& lines) const
    {
        QFile feed(m_feed);
        // QVERIFY returns from the function it stands in, so this one has to be void. A failure is
        // recorded and leaves print(), but the calling test goes on.
        QVERIFY(feed.open(QIODevice::Append));
        for (const QByteArray& line : lines)
            feed.write(line + '\n');
    }

    // The tool's pid once it has started, 0 before.
    pid_t pid() const
    {
        QFile file(m_pidFile);
        // A file that exists but is still empty also gives 0, so callers can simply poll until the
        // pid is positive.
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

private:
    QString m_feed;
    QString m_pidFile;
};

QStringList described(const QList<WatchedBoard>& boards)
{
    // Port, serial number, name, vid and pid per board. The id is left out, as the tests compare
    // it separately.
    QStringList lines;
    for (const WatchedBoard& board : boards)
        lines.append(
            QStringList{board.board.port, board.identity.serialNumber, board.board.name, board.vid, board.pid}
                .join(u'|'));
    return lines;
}

// The message for a line of standard output that is no event, with the parser's reason (whose wording
// of JSON errors is Qt's).
QString notAnEvent(const QByteArray& line)
{
    // Asking the parser for its reason keeps the expected text independent of Qt's wording. The
    // single arg() call leaves any "%1" within the quoted line alone.
    return QStringLiteral("arduino-cli board list --watch printed a line that is not a board event (%1): %2")
        .arg(BoardWatchEvents::parse(line).error, QString::fromUtf8(line));
}

QStringList texts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& arguments : spy)
        texts.append(arguments.at(0).toString());
    return texts;
}

} // namespace

class BoardWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsBoardsAsTheyComeAndGo()
    {
        FakeHome home;
        const FeedingTool tool(home);
        // Printed before the watcher starts: these stand for the ports already connected when a
        // watch begins.
        tool.print({added("/dev/ttyACM0", "A1"), builtInUart});

        BoardWatcher watcher;
        QSignalSpy addedSpy(&watcher, &BoardWatcher::boardAdded);
        QSignalSpy removedSpy(&watcher, &BoardWatcher::boardRemoved);
        QSignalSpy changedSpy(&watcher, &BoardWatcher::boardsChanged);
        QSignalSpy messages(&watcher, &BoardWatcher::messageReceived);
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        watcher.start();
        // Running counts from the call to start(), before the tool has printed anything.
        QVERIFY(watcher.isRunning());

        // The ports there at the start; the built-in UART is no USB serial board.
        QTRY_COMPARE(described(watcher.boards()), QStringList{"/dev/ttyACM0|A1|" + mega + "|0x2341|0x0042"});
        const QUuid first = watcher.boards().first().board.id;
        QCOMPARE(addedSpy.count(), 1);
        QCOMPARE(addedSpy.first().first().value<WatchedBoard>(), watcher.boards().first());

        // A line that is no event is said, and skipped; the next board is added behind the first.
        tool.print({"Port Type Event", "", added("/dev/ttyACM1", "B2")});
        QTRY_COMPARE(watcher.boards().size(), 2);
        // The text line and the empty one stand before the new board in the feed, so both have
        // been handled once that board is listed. Only the text line gives a message; an empty
        // line is skipped silently.
        QCOMPARE(texts(messages), QStringList{notAnEvent("Port Type Event")});
        QCOMPARE(watcher.boards().first().board.id, first);
        const WatchedBoard second = watcher.boards().at(1);

        tool.print({removed("/dev/ttyACM0")});
        QTRY_COMPARE(described(watcher.boards()), QStringList{"/dev/ttyACM1|B2|" + mega + "|0x2341|0x0042"});
        QCOMPARE(removedSpy.count(), 1);
        // The removal line holds nothing but the port, yet the signal hands out the full board
        // with the id it was added under.
        QCOMPARE(removedSpy.first().first().value<WatchedBoard>().board.id, first);
        QCOMPARE(addedSpy.count(), 2);
        // Two additions and one removal make three. The UART, the text line and the empty line
        // came earlier in the feed and did not count as changes.
        QCOMPARE(changedSpy.count(), 3);
        QCOMPARE(watcher.arduinoBoards(), QList{second.board});
        QCOMPARE(watcher.board(second.board.id), second);
        QCOMPARE(watcher.board(first), std::nullopt);

        // Stopping ends the tool, says nothing, and leaves the list as it was.
        const pid_t pid = tool.pid();
        // Makes sure the process is really there first, as otherwise the check after stop() would
        // pass without proving anything.
        QVERIFY(pid > 0 && isAlive(pid));
        watcher.stop();
        QVERIFY(!watcher.isRunning());
        // The watcher stops being "running" at once, while the process may take a moment longer to
        // go, so this one is polled.
        QTRY_VERIFY(!isAlive(pid));
        // The stopped run deletes itself once every process of its session is gone, without a word.
        QTRY_VERIFY(watcher.findChildren<ProcessRun*>().isEmpty());
        // Counted only after the run has gone, so that a late signal from the ending process would
        // be noticed.
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(watcher.boards(), QList{second});
    }

    void startsAgainWithTheSameIds()
    {
        FakeHome home;
        const FeedingTool tool(home);
        tool.print({added("/dev/ttyACM0", "A1")});
        BoardWatcher watcher;
        watcher.start();
        QTRY_COMPARE(watcher.boards().size(), 1);
        const WatchedBoard before = watcher.boards().first();
        watcher.stop();

        // The new watch starts from nothing, and the tool reports the board that is still there anew.
        QSignalSpy changedSpy(&watcher, &BoardWatcher::boardsChanged);
        watcher.start();
        // start() clears the old list before it returns, which is the one change seen here. No
        // event of the new tool has been handled yet.
        QCOMPARE(changedSpy.count(), 1);
        QVERIFY(watcher.boards().isEmpty());
        // The feed was not touched: the second tail prints it from the start again, so the same
        // add line arrives a second time.
        QTRY_COMPARE(watcher.boards(), QList{before});
        watcher.stop();
        QTRY_VERIFY(watcher.findChildren<ProcessRun*>().isEmpty());
    }

    void stopsWhenTheWatchEnds_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("boards");

        // JSON on standard error is unwrapped to its "error" text, and the exit code goes into the
        // reason.
        QTest::newRow("discovery fails at the start, said in the tool's JSON")
            << R"(echo '{"error":"Error detecting boards: serial discovery exited"}' >&2; exit 5)"
            << QStringList{"arduino-cli board list --watch: Error detecting boards: serial discovery exited"}
            << "arduino-cli board list --watch exited with code 5" << QStringList{};
        // On standard output the same kind of failure is a line that is no event, so it is quoted
        // whole. A single such line does not end the watch; the exit does.
        QTest::newRow("the watch itself fails, as an event")
            << R"(echo '{"eventType":"error","error":"no instance specified"}'; exit 1)"
            << QStringList{"arduino-cli board list --watch printed a line that is not a board event (Unknown "
                           "event "
                           "type \"error\": no instance specified): {\"eventType\":\"error\",\"error\":\"no "
                           "instance specified\"}"}
            << "arduino-cli board list --watch exited with code 1" << QStringList{};
        // The last command succeeds, so the reason is "ended" without a code. Plain text on
        // standard error is passed on as it is. The JSON can stand in the shell's single quotes
        // because json() has left none in it.
        QTest::newRow("ends after an event: the board stays listed")
            << "printf '%s\\n' '" + QString::fromUtf8(added("/dev/ttyACM0", "A1")) + "'; echo 'a warning' >&2"
            << QStringList{"arduino-cli board list --watch: a warning"}
            << "arduino-cli board list --watch ended"
            << QStringList{"/dev/ttyACM0|A1|" + mega + "|0x2341|0x0042"};
        // The shell kills itself, and SIGKILL is signal 9.
        QTest::newRow("killed") << "kill -KILL $$" << QStringList{}
                                << "arduino-cli board list --watch was ended by signal 9" << QStringList{};
        // An escaped string: moc misreads a raw string with an odd number of quotes.
        const QByteArray cutOff = "{\"eventType\":\"add\",\"port\":{\"addr";
        // printf writes no line break here, so the rest of the output has to be handled when the
        // tool ends, or the message would be lost.
        QTest::newRow("a line cut off by the end")
            << "printf '%s' '" + QString::fromUtf8(cutOff) + u'\'' << QStringList{notAnEvent(cutOff)}
            << "arduino-cli board list --watch ended" << QStringList{};
    }

    void stopsWhenTheWatchEnds()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, messages);
        QFETCH(QString, reason);
        QFETCH(QStringList, boards);

        FakeHome home;
        home.writeTool(tool);
        BoardWatcher watcher;
        QSignalSpy messageSpy(&watcher, &BoardWatcher::messageReceived);
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QCOMPARE(stopped.first().first().toString(), reason);
        QCOMPARE(texts(messageSpy), messages);
        // The end of a watch does not empty the list: boards reported before it are still there.
        QCOMPARE(described(watcher.boards()), boards);
        QVERIFY(!watcher.isRunning());
        // Leaves time for a second signal, which would show up in the count below.
        QTest::qWait(100);
        QCOMPARE(stopped.count(), 1);
    }

    // A watch that answers with text would flood the console: after a few lines it is given up, once,
    // with the first line quoted (shortened), and the tool is ended.
    void givesUpOnAWatchThatPrintsText()
    {
        FakeHome home;
        // The pid is noted before the flood and stays valid through exec. The final sleep keeps
        // the tool alive long after its output, so it only goes away in time if the watcher ends
        // it.
        home.writeTool(QStringLiteral("echo $$ > \"$HOME/watch.pid\"\n"
                                      "for i in $(seq 1 20000); do echo \"Usage: arduino-cli board list "
                                      "[flags] -- line $i of a help text "
                                      "longer than a console line should quote\"; done\n"
                                      "exec sleep 600"));
        BoardWatcher watcher;
        QSignalSpy messages(&watcher, &BoardWatcher::messageReceived);
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QVERIFY(!watcher.isRunning());
        const QString first = QStringLiteral("Usage: arduino-cli board list [flags] -- line 1 of a help text "
                                             "longer than a console line should quote");
        // The reason quotes 80 characters of the 102 in the first line, up to "longer than a con",
        // and marks the cut with an ellipsis.
        QCOMPARE(stopped.first().first().toString(),
                 QStringLiteral("arduino-cli board list --watch printed 3 lines that are not board events "
                                "(the first: \"%1…\") and was stopped")
                     .arg(first.first(80)));
        // Of the three lines that lead to giving up, the first two appear as messages; the third
        // shows only as the reason for stopping.
        QCOMPARE(messages.count(), 2);
        // Unlike the reason, the message quotes the line in full.
        QCOMPARE(messages.first().first().toString(), notAnEvent(first.toUtf8()));

        QFile pidFile(home.path() + QStringLiteral("/watch.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        QTRY_VERIFY(!isAlive(pid));
        // The script printed thousands of lines more; the wait shows that none of them is reported
        // after the watcher gave up.
        QTest::qWait(200);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(messages.count(), 2);

        // Started again, it listens afresh.
        const FeedingTool tool(home);
        // FeedingTool has replaced the script, so the next start runs the well-behaved tool. One
        // bad line comes before the board.
        tool.print({"not an event", added("/dev/ttyACM0", "A1")});
        watcher.start();
        QTRY_COMPARE(watcher.boards().size(), 1);
        // Two earlier messages plus one. The count of bad lines began anew with start(); carried
        // over, this line would have been one too many.
        QCOMPARE(messages.count(), 3);
        watcher.stop();
        QTRY_VERIFY(watcher.findChildren<ProcessRun*>().isEmpty());
    }

    void toolMissing()
    {
        FakeHome home;
        // No script was written to the home, so there is no tool to start.
        BoardWatcher watcher;
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        watcher.start();
        QTRY_COMPARE(stopped.count(), 1);
        const QString reason = stopped.first().first().toString();
        const QString start = QStringLiteral("arduino-cli board list --watch could not be started: ");
        // What follows the colon is the system's wording, so only its presence is checked.
        QVERIFY2(reason.startsWith(start) && reason.size() > start.size(), qPrintable(reason));
        QVERIFY(!watcher.isRunning());
    }

    // The caller may start the next watch, or delete the watcher, from its `stopped` handler.
    void startedAgainFromStopped()
    {
        FakeHome home;
        // The script counts its runs in a file. Runs one and two find 0 and 1 and exit with 3,
        // while the third finds 2 and sleeps. That makes two `stopped` signals for three starts.
        home.writeTool(
            QStringLiteral("n=$(cat \"$HOME/runs\" 2>/dev/null || echo 0); echo $((n + 1)) > \"$HOME/runs\"; "
                           "[ \"$n\" -lt 2 ] || exec sleep 600; exit 3"));
        BoardWatcher watcher;
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        connect(&watcher, &BoardWatcher::stopped, &watcher, [&watcher] { watcher.start(); });
        watcher.start();
        QTRY_COMPARE(stopped.count(), 2);
        QVERIFY(watcher.isRunning());
        const auto runs = [&home] {
            QFile file(home.path() + QStringLiteral("/runs"));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        // Polled, since the third process may not have written its number yet although the watcher
        // already counts as running.
        QTRY_COMPARE(runs(), QByteArray("3"));
        watcher.stop();
        QTRY_VERIFY(watcher.findChildren<ProcessRun*>().isEmpty());

        auto deleted = std::make_unique<BoardWatcher>();
        // The handler destroys the sender while its signal is still being delivered, so the
        // watcher must not touch its own members after emitting `stopped`.
        connect(deleted.get(), &BoardWatcher::stopped, deleted.get(), [&deleted] { deleted.reset(); });
        home.writeTool(QStringLiteral("exit 4"));
        deleted->start();
        QTRY_VERIFY(!deleted);
    }

    void deletingTheWatcherEndsTheTool()
    {
        FakeHome home;
        const FeedingTool tool(home);
        auto watcher = std::make_unique<BoardWatcher>();
        watcher->start();
        // Without this wait the watcher could be deleted before the tool has started, and there
        // would be no pid to check.
        QTRY_VERIFY(tool.pid() > 0);
        const pid_t pid = tool.pid();
        QVERIFY(isAlive(pid));
        // stop() is not called on purpose: the destructor alone has to end the tool.
        watcher.reset();
        QTRY_VERIFY(!isAlive(pid));
    }
};

// Provides a QCoreApplication without a GUI. Its event loop, which the QTRY macros and qWait()
// keep turning, delivers the process output and the signals.
QTEST_GUILESS_MAIN(BoardWatcherTest)
#include "tst_BoardWatcher.moc"
