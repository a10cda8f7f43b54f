/*
 * Runs the bench's arduino-cli as a child process against simulated boards and checks what it
 * prints, how it exits and what the boards say afterwards. Each test builds its own BenchHome
 * first and starts its processes after it, so these are destroyed before the home they use. The
 * watch tests read the tool's output through WatchRun, one line per event, and compare it as raw
 * bytes or through parsed(). The upload tests drive QProcess directly and, once an upload has
 * succeeded, read the serial port to see which image runs.
 */
#include "BenchHome.h"
#include "SerialMonitor.h"
#include "boards/BoardWatchEvent.h"
#include "boards/UploadCommand.h"
#include "boards/UsbSlots.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// `arduino-cli board list --watch --format jsonmini` running for the length of a test, read line by line.
class WatchRun
{
public:
    explicit WatchRun(const BenchHome& home, const QProcessEnvironment& environment = {})
    {
        // Left alone, QProcess hands the tool the test's own environment. A given one replaces
        // that as a whole instead of adding to it, so a caller builds it from systemEnvironment().
        if (!environment.isEmpty())
            m_process.setProcessEnvironment(environment);
        m_process.start(home.toolPath(),
                        {QStringLiteral("board"), QStringLiteral("list"), QStringLiteral("--watch"),
                         QStringLiteral("--format"), QStringLiteral("jsonmini")});
    }
    // Needed even in tests that call stop() themselves: a failed check returns early, and the
    // endless watch would otherwise still be running when the object goes.
    ~WatchRun() { stop(); }

    // The next line without its "\n", or an empty one after `timeoutMs`.
    QByteArray nextLine(int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_buffer.contains('\n') && !deadline.hasExpired()) {
            // Output comes in arbitrary pieces, so the loop goes on until a line feed is there,
            // with one deadline for all the waits together. The floor of 1 ms keeps the argument
            // positive, since a negative one would wait without limit.
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            m_buffer += m_process.readAllStandardOutput();
        }
        const qsizetype end = m_buffer.indexOf('\n');
        // A half line stays in the buffer on a timeout, and a later call can complete it.
        if (end < 0)
            return {};
        const QByteArray line = m_buffer.first(end);
        // Takes the line feed along too. With "a\nb" buffered the caller gets "a", and "b" waits
        // for the rest of its line.
        m_buffer.remove(0, end + 1);
        return line;
    }

    // Whether more output arrives within `milliseconds`.
    bool staysQuietFor(int milliseconds)
    {
        m_process.waitForReadyRead(milliseconds);
        m_buffer += m_process.readAllStandardOutput();
        // True means silence. A line left in the buffer by an earlier read also counts as noise,
        // so read the expected lines first. What arrives here is kept for the next nextLine().
        return m_buffer.isEmpty();
    }

    // True when the process is gone: either it had ended before, or it ended within 5 s of the
    // terminate request. Calling it twice is harmless, which the destructor relies on.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        return m_process.waitForFinished(5000);
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    // Output read from the process but not yet handed out; nextLine() and staysQuietFor() both
    // fill it.
    QByteArray m_buffer;
};

// The event a line holds; a line that is none reads as an event at the address "<not an event>".
BoardWatchEvent parsed(const QByteArray& line)
{
    BoardWatchEvent notAnEvent;
    notAnEvent.address = QStringLiteral("<not an event>");
    return BoardWatchEvents::parse(line).event.value_or(notAnEvent);
}

// The exact bytes of an addition, compared without parsing, so the order of the keys and the
// spacing count. Both values go in through one arg() call, which fills the markers in a single
// pass: a "%2" inside the port path would stay as it is.
QByteArray megaAddedLine(const QString& port, const QString& serialNumber)
{
    return QStringLiteral(
               "{\"eventType\":\"add\",\"matching_boards\":[{\"name\":\"Arduino Mega or Mega 2560\","
               "\"fqbn\":\"arduino:avr:mega\",\"platform\":{\"metadata\":{\"maintainer\":\"Arduino\"}}}],"
               "\"port\":{\"address\":\"%1\",\"label\":\"%1\",\"protocol\":\"serial\","
               "\"protocol_label\":\"Serial Port (USB)\",\"properties\":{\"pid\":\"0x0042\","
               "\"serialNumber\":\"%2\",\"vid\":\"0x2341\"},\"hardware_id\":\"%2\"}}")
        .arg(port, serialNumber)
        .toUtf8();
}

} // namespace

// Several simulated boards on one bench: listed, followed as they are plugged in and out, and flashed
// at the same time, each with its own image.
class BenchBoardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingShowsEveryBoardWithItsSerialNumber()
    {
        BenchHome home;
        QVERIFY(home.plugInBoards(3));
        QVERIFY(home.installCore());
        const BenchHome::ToolRun run = home.runTool({QStringLiteral("board"), QStringLiteral("list"),
                                                     QStringLiteral("--format"), QStringLiteral("jsonmini")});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray ports =
            QJsonDocument::fromJson(run.standardOutput.toUtf8()).object().value(u"detected_ports").toArray();
        QStringList described;
        for (const QJsonValue& entry : ports) {
            const QJsonObject port = entry.toObject().value(u"port").toObject();
            // A missing key or array element reads as an empty string here, so a port without a
            // serial number or a matching board still gives a full entry: "/dev/ttyS0||".
            described << port.value(u"address").toString() + u'|' +
                             port.value(u"properties").toObject().value(u"serialNumber").toString() + u'|' +
                             entry.toObject()
                                 .value(u"matching_boards")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(u"name")
                                 .toString();
        }
        const QString mega = QStringLiteral("Arduino Mega or Mega 2560");
        // Sorted by address, as the real tool lists them.
        QStringList expected{"/dev/ttyS0||",
                             home.boardPort(1) + u'|' + BenchHome::boardSerialNumber(1) + u'|' + mega,
                             home.boardPort(2) + u'|' + BenchHome::boardSerialNumber(2) + u'|' + mega,
                             home.boardPort(3) + u'|' + BenchHome::boardSerialNumber(3) + u'|' + mega};
        // Only the expectation is sorted, because where the boards' ports fall relative to
        // /dev/ttyS0 depends on their folder. `described` keeps the tool's order, so that order is
        // tested too.
        expected.sort();
        QCOMPARE(described, expected);

        // The text table lists the same ports, one row each.
        const BenchHome::ToolRun table = home.runTool({QStringLiteral("board"), QStringLiteral("list")});
        // The space after the address ends it, so a longer path that merely begins the same way
        // isn't counted. A count of 1 rules out a missing row and a doubled one.
        for (int number = 1; number <= 3; ++number)
            QCOMPARE(table.standardOutput.count(home.boardPort(number) + u' '), 1);
    }

    // The demo's boards sit where the tests' boards sit: bench-boards.sh hangs board N's tty below the USB
    // device of slot 1-1.N while it is plugged in, as BenchHome does, and takes it away with the board.
    void theDemosBoardsSitInTheSlotsTheTestsBoardsSitIn()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard(3));
        const QString port = home.boardPort(3);
        QCOMPARE(UsbSlots(home.sysRoot()).slotOf(port), QStringLiteral("1-1.3"));

        // The script gets folders of its own, so its board 3 and the one of `home` exist side by
        // side without touching each other's files.
        const QString demo = home.scratchPath() + QStringLiteral("/demo");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BENCH_SIM_MEGA"), QStringLiteral(BENCH_SIM_MEGA));
        environment.insert(QStringLiteral("BENCH_DATA_DIR"), demo + QStringLiteral("/data"));
        environment.insert(QStringLiteral("BENCH_DEVICE_DIR"), demo + QStringLiteral("/dev"));
        environment.insert(QStringLiteral("BENCH_FLASH_DIR"), demo + QStringLiteral("/flash"));
        environment.insert(QStringLiteral("BENCH_SYS_DIR"), demo + QStringLiteral("/sys"));
        // With bash -c, the first argument after the command becomes $0, so the script's path
        // reaches `source` without being quoted into the command text. The steps are chained with
        // &&, so a failing one ends the shell with a nonzero code and "unplugged" is never
        // printed.
        QProcess shell;
        shell.setProcessEnvironment(environment);
        // The board stays plugged in until the test says a line.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("source \"$0\" && bench_plug 3 && bench_boards && read -r _ && "
                                    "bench_unplug 3 && echo unplugged"),
                     QStringLiteral(BENCH_BOARDS_SCRIPT)});
        // Also stops waiting when the shell has ended, so a script that fails early is noticed at
        // once instead of after 20 s.
        QVERIFY(QTest::qWaitFor(
            [&shell] {
                shell.waitForReadyRead(100);
                return shell.canReadLine() || shell.state() == QProcess::NotRunning;
            },
            20000));
        const QStringList listed = QString::fromUtf8(shell.readLine()).trimmed().split(u' ');
        // Guards the at() calls below. If the shell printed nothing, splitting the empty text
        // gives one empty field, and the test stops here with a size of 1.
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed.at(0), QStringLiteral("3"));
        QCOMPARE(listed.at(2), BenchHome::boardSerialNumber(3));
        QCOMPARE(listed.at(3), QStringLiteral("1-1.3"));
        // The two ports lie in different folders, so only their file names can agree.
        QCOMPARE(QFileInfo(listed.at(1)).fileName(), QFileInfo(port).fileName());
        QCOMPARE(UsbSlots(demo + QStringLiteral("/sys")).slotOf(listed.at(1)), QStringLiteral("1-1.3"));

        // The line feed must go out before the channel is closed: `read` fails at the end of input
        // without one, and the unplugging after it would be skipped.
        shell.write("\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitCode(), 0);
        // The line about the board was taken by readLine() above, so the rest of the output must
        // be this and nothing more.
        QCOMPARE(shell.readAll(), QByteArray("unplugged\n"));
        QCOMPARE(UsbSlots(demo + QStringLiteral("/sys")).slotOf(listed.at(1)), QString());
        home.unplugBoard(3);
        QCOMPARE(UsbSlots(home.sysRoot()).slotOf(port), QString());
        // Board 3 was the only board under either root, so an entry still found in these folders
        // would be something its unplugging left behind.
        for (const QString& root : {home.sysRoot(), demo + QStringLiteral("/sys")}) {
            QVERIFY2(QDir(root + QStringLiteral("/class/tty")).isEmpty(), qPrintable(root));
            QVERIFY2(QDir(root + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-1")).isEmpty(),
                     qPrintable(root));
        }
    }

    // Each change on the bench is followed by reading its line before the next change is made, so
    // every line can be tied to one cause. The core is installed before the watch starts, since
    // the expected additions carry the board's name.
    void watchFollowsPlugAndUnplug()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        WatchRun watch(home);

        // The ports present at the start come first, as additions, in the real tool's JSON (sorted by
        // address, which puts the built-in UART first only where the temporary folder sorts after /dev).
        QList<QByteArray> initial{watch.nextLine(), watch.nextLine()};
        std::sort(initial.begin(), initial.end());
        QList<QByteArray> expected{QByteArray(R"({"eventType":"add","port":{"address":"/dev/ttyS0",)"
                                              R"("label":"/dev/ttyS0","protocol":"serial",)"
                                              R"("protocol_label":"Serial Port","properties":{}}})"),
                                   megaAddedLine(home.boardPort(1), BenchHome::boardSerialNumber(1))};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(initial, expected);
        // Catches a third port or a repeated addition, which reading exactly two lines would miss.
        QVERIFY(watch.staysQuietFor(500));

        QVERIFY(home.plugInBoard(2));
        const BoardWatchEvent second = parsed(watch.nextLine());
        QCOMPARE(second.type, BoardWatchEvent::Type::Add);
        QCOMPARE(second.identity(), (BoardIdentity{home.boardPort(2), BenchHome::boardSerialNumber(2)}));

        // Kept across the unplugging: the removal must name this address, and the addition after
        // replugging must name it again.
        const QString firstPort = home.boardPort(1);
        home.unplugBoard(1);
        // A removal names the port only, as the serial discovery reports it.
        QCOMPARE(watch.nextLine(),
                 QStringLiteral(
                     R"({"eventType":"remove","port":{"address":"%1","protocol":"serial","properties":{}}})")
                     .arg(firstPort)
                     .toUtf8());

        QVERIFY(home.plugInBoard(1));
        QCOMPARE(watch.nextLine(), megaAddedLine(firstPort, BenchHome::boardSerialNumber(1)));
        QVERIFY(watch.staysQuietFor(500));

        // It runs until it is stopped, and then nothing of it is left.
        QCOMPARE(watch.process().state(), QProcess::Running);
        QVERIFY(watch.stop());
    }

    // The core is deliberately not installed here: address, serial number and USB kind must still
    // arrive, and only the name stays empty.
    void watchWithoutTheCoreKnowsNoBoardName()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard(1));
        QProcessEnvironment onlyTheBoard = QProcessEnvironment::systemEnvironment();
        onlyTheBoard.insert(QStringLiteral("BENCH_NON_USB_PORTS"), QString());
        WatchRun watch(home, onlyTheBoard);
        // Just one line is read, so it has to be the board's; that is why this watch gets its own
        // setting for the non-USB ports.
        const BoardWatchEvent board = parsed(watch.nextLine());
        QCOMPARE(board.address, home.boardPort(1));
        QVERIFY(board.isUsbSerial());
        QVERIFY(board.boardName.isEmpty());
        QCOMPARE(board.serialNumber, BenchHome::boardSerialNumber(1));
    }

    void fourBoardsAtOnceEachRunTheirOwnImage()
    {
        BenchHome home;
        const QStringList markers = BenchHome::firmwareMarkers();
        // The loops below index `markers` with number - 1, so boards 1 to 4 need entries 0 to 3.
        QCOMPARE(markers.size(), 4);
        QVERIFY(home.plugInBoards(4));
        QVERIFY(home.installCore());

        // A QProcess can be neither copied nor moved, while a growing vector moves its elements.
        // The pointers move instead, and the processes stay where they are.
        std::vector<std::unique_ptr<QProcess>> uploads;
        QElapsedTimer clock;
        clock.start();
        for (int number = 1; number <= 4; ++number) {
            auto& upload = uploads.emplace_back(std::make_unique<QProcess>());
            upload->start(home.toolPath(),
                          UploadCommand::arguments(home.boardPort(number),
                                                   BenchHome::firmwarePath(markers[number - 1])));
        }
        // All four uploads are already running, so waiting for them in turn doesn't make them run
        // in turn. The 3 minutes count anew for each wait.
        for (int number = 1; number <= 4; ++number) {
            QProcess& upload = *uploads[number - 1];
            QVERIFY2(upload.waitForFinished(180000), "an upload did not end within 3 minutes");
            const QString errors = QString::fromUtf8(upload.readAllStandardError());
            // Both checks are needed, because the exit code means nothing for a process that
            // crashed. The board's own log goes into the message, as the cause may lie on its
            // side.
            QVERIFY2(
                upload.exitStatus() == QProcess::NormalExit && upload.exitCode() == 0,
                qPrintable(
                    QStringLiteral("board %1: %2\n%3").arg(number).arg(errors, home.board(number).log())));
            QVERIFY(errors.contains(QStringLiteral("bytes of flash verified")));
        }
        qInfo("four uploads at once took %.1f s", clock.elapsed() / 1000.0);

        // Each greeting belongs to one marker, so two images landing on each other's boards would
        // fail here although all uploads had reported success.
        for (int number = 1; number <= 4; ++number) {
            const QByteArray greeting = BenchHome::firmwareGreeting(markers[number - 1]);
            const QByteArray said = SerialMonitor::readUntil(home.boardPort(number), greeting, 15000);
            QVERIFY2(
                said.contains(greeting),
                qPrintable(QStringLiteral("board %1 said: %2").arg(number).arg(QString::fromLatin1(said))));
        }
    }

    // Two uploads run side by side and one loses its board halfway. That one must end with an
    // error by itself, and the other must finish with a working image.
    void boardUnpluggedMidUploadFailsAlone()
    {
        BenchHome home;
        QVERIFY(home.plugInBoards(2));
        QVERIFY(home.installCore());

        QProcess kept;
        QProcess pulled;
        kept.start(home.toolPath(), UploadCommand::arguments(
                                        home.boardPort(1), BenchHome::firmwarePath(QStringLiteral("alpha"))));
        pulled.start(
            home.toolPath(),
            UploadCommand::arguments(home.boardPort(2), BenchHome::firmwarePath(QStringLiteral("bravo"))));
        QVERIFY(kept.waitForStarted() && pulled.waitForStarted());
        // Pull the cable once avrdude is writing.
        QByteArray pulledErrors;
        const QDeadlineTimer writing(60000);
        // The output is collected because the word can be split between two reads, as "Wri" and
        // "ting". The loop also ends when the process does, so an upload that fails before writing
        // doesn't cost the full 60 s.
        while (!pulledErrors.contains("Writing") && !writing.hasExpired() &&
               pulled.state() == QProcess::Running) {
            pulled.waitForReadyRead(100);
            pulledErrors += pulled.readAllStandardError();
        }
        QVERIFY2(pulledErrors.contains("Writing"), pulledErrors.constData());
        home.unplugBoard(2);
        QElapsedTimer sinceUnplugged;
        sinceUnplugged.start();

        QVERIFY2(pulled.waitForFinished(60000), "the upload to the unplugged board did not end");
        qInfo("the upload to the unplugged board failed %.1f s after the cable was pulled",
              sinceUnplugged.elapsed() / 1000.0);
        // The reads above have already taken part of the output, so the rest is appended to it;
        // only then does the end of the text say how the tool finished.
        pulledErrors += pulled.readAllStandardError();
        QCOMPARE(pulled.exitCode(), 1);
        QVERIFY2(pulledErrors.endsWith("Failed uploading: uploading error: exit status 1\n"),
                 pulledErrors.constData());

        // Checked last, when the other upload has long failed, so a disturbance from the pulled
        // board would show in this exit code or in the greeting.
        QVERIFY(kept.waitForFinished(120000));
        QCOMPARE(kept.exitCode(), 0);
        const QByteArray greeting = BenchHome::firmwareGreeting(QStringLiteral("alpha"));
        QVERIFY(SerialMonitor::readUntil(home.boardPort(1), greeting, 15000).contains(greeting));
    }
};

// Runs the slots without a GUI application, so no display is needed. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(BenchBoardsTest)
#include "tst_BenchBoards.moc"
