/*
 * Runs board detection end to end against shell scripts that play the command-line tool, and
 * checks the transcript, the listed ports, the ticks and the error alerts that come of it. init()
 * builds a fresh fixture, the test puts a script in place through a FakeHome, and detectAndWait()
 * starts the run and waits until the station is idle again. Results are read after that, except
 * where a test looks at the ticks while a run is still going. The script has to be in place before
 * the detection starts.
 */
#include "FakeHome.h"
#include "StationFixture.h"
#include "boards/BoardDetection.h"

#include <QSignalSpy>
#include <QTest>

// "Detect Boards" as the station runs it: the lines it writes, the boards it lists and the choice it makes.
class BoardDetectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StationFixture> m_fixture;

    // Starts a detection and waits for its result to be handled.
    void detectAndWait()
    {
        m_fixture->station.detectBoards();
        // The run is asynchronous and must count as started when detectBoards() returns. Without
        // this check the wait below would pass at once if no detection had begun.
        QVERIFY(m_fixture->station.isDetecting());
        // Spins the event loop, which the tool's output and exit need to reach the station, and
        // gives up after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->station.isDetecting(), 20000);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Runs before each test function and each data row, so nothing carries over from the run
    // before; the transcripts are compared whole and would fail on leftovers.
    void init() { m_fixture = std::make_unique<StationFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void detection_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("selectedPort"); // empty: nothing ticked
        QTest::addColumn<QString>("error");        // empty: no alert

        const QString header = QStringLiteral("Port         Protocol Type              Board Name\n");
        const QString mega = QStringLiteral("/dev/ttyACM0 serial   Serial Port (USB) Arduino Mega\n");
        const QString clone = QStringLiteral("/dev/ttyUSB0 serial   Serial Port (USB) Unknown\n");
        const QString builtIn = QStringLiteral("/dev/ttyS0   serial   Serial Port       Unknown\n");
        // The text goes to printf as an argument in single quotes, so percent signs and
        // backslashes come out unchanged. It must not contain a single quote itself.
        const auto printing = [](const QString& text) {
            return QStringLiteral("printf '%s' '") + text + u'\'';
        };

        // The listing is expected twice: first as it streamed in, where its final newline is cut
        // and one is added, then as the result of the run, which keeps its own newline and gains
        // another, leaving an empty line. Of the two ports only ttyACM0 is USB serial, and a
        // single board is ticked without the operator's doing.
        QTest::newRow("one board is selected") << printing(header + builtIn + mega)
                                               << "[T] Detecting Arduino boards...\n"
                                                  "[T] " +
                                                      header + builtIn + mega.chopped(1) +
                                                      "\n"
                                                      "[T] " +
                                                      header + builtIn + mega +
                                                      "\n"
                                                      "[T] Found 1 USB serial board(s)\n"
                                               << QStringList{"/dev/ttyACM0"} << "/dev/ttyACM0"
                                               << "";
        QTest::newRow("two boards, none selected") << printing(header + mega + clone)
                                                   << "[T] Detecting Arduino boards...\n"
                                                      "[T] " +
                                                          header + mega + clone.chopped(1) +
                                                          "\n"
                                                          "[T] " +
                                                          header + mega + clone +
                                                          "\n"
                                                          "[T] Found 2 USB serial board(s)\n"
                                                   << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0"} << ""
                                                   << "";
        QTest::newRow("no USB serial board")
            << printing(header + builtIn)
            << "[T] Detecting Arduino boards...\n"
               "[T] " +
                   header + builtIn.chopped(1) +
                   "\n"
                   "[T] " +
                   header + builtIn +
                   "\n"
                   "[T] No USB serial boards detected. Please check connection.\n"
            << QStringList{} << ""
            << "";
        // With no output there is neither a streamed entry nor a result entry, only the opening
        // line and the conclusion.
        QTest::newRow("empty listing") << "exit 0"
                                       << "[T] Detecting Arduino boards...\n"
                                          "[T] No USB serial boards detected. Please check connection.\n"
                                       << QStringList{} << ""
                                       << "";
        // Discovery failing still exits 0, with the reason on stderr only.
        QTest::newRow("discovery failed: the reason follows the empty result")
            << "echo 'No boards found.'; sleep 0.3; echo 'Error detecting boards: serial discovery exited' "
               ">&2"
            << "[T] Detecting Arduino boards...\n"
               "[T] No boards found.\n"
               "[T] Error detecting boards: serial discovery exited\n"
               "[T] No boards found.\n\n"
               "[T] No USB serial boards detected. Please check connection.\n"
               "[T] arduino-cli reported: Error detecting boards: serial discovery exited\n"
            << QStringList{} << ""
            << "";
        // The exit code decides: ttyACM0 was printed, yet no port is listed. The error text is
        // stderr with its own newline, so the transcript line, which adds a prefix and a newline,
        // ends in two, and the alert text ends in one.
        QTest::newRow("tool failure: stderr is the error, the listing is not parsed")
            << printing(mega) + "; echo 'Error: serial discovery failed' >&2; exit 1"
            << "[T] Detecting Arduino boards...\n"
               "[T] " +
                   mega.chopped(1) +
                   "\n"
                   "[T] Error: serial discovery failed\n"
                   "[T] Error: Error: serial discovery failed\n\n"
            << QStringList{} << ""
            << "Error: serial discovery failed\n";
        // With nothing on stderr the exit code becomes the reason. This text has no newline of its
        // own, so its transcript line ends in just one.
        QTest::newRow("tool failure without stderr") << "exit 3"
                                                     << "[T] Detecting Arduino boards...\n"
                                                        "[T] Error: Command failed with exit code 3\n"
                                                     << QStringList{} << ""
                                                     << "Command failed with exit code 3";
    }

    void detection()
    {
        QFETCH(QString, tool);
        QFETCH(QString, transcript);
        QFETCH(QStringList, ports);
        QFETCH(QString, selectedPort);
        QFETCH(QString, error);

        FakeHome home;
        home.writeTool(tool);
        detectAndWait();

        QCOMPARE(m_fixture->transcript(), transcript);
        QCOMPARE(m_fixture->boardPorts(), ports);
        // An empty column has to become an empty list; QStringList{selectedPort} would hold one
        // empty string and not equal it.
        QCOMPARE(m_fixture->tickedPorts(), selectedPort.isEmpty() ? QStringList() : QStringList{selectedPort});
        QCOMPARE(m_fixture->errors, error.isEmpty() ? QStringList() : QStringList{error});
    }

    // The listing is read whole as it streams, however much follows or comes before the board's row:
    // the result the run keeps is only the end of its output.
    void aLongListingKeepsItsBoard_data()
    {
        QTest::addColumn<QString>("tool");
        const QString header = QStringLiteral("echo 'Port         Protocol Type              Board Name'; ");
        const QString mega = QStringLiteral("echo '/dev/ttyACM0 serial   Serial Port (USB) Arduino Mega'; ");
        // 2 MB of other ports.
        const QString others =
            QStringLiteral("seq 1 50000 | sed 's|^|/dev/ttyS|; s|$| serial   Serial Port       Unknown|'; ");
        // After this row come 50,000 others, about 2.49 million characters, so a result that holds
        // just the end of the output no longer has it.
        QTest::newRow("the board's row first") << header + mega + others;
        QTest::newRow("the board's row last") << header + others + mega;
    }

    void aLongListingKeepsItsBoard()
    {
        QFETCH(QString, tool);
        FakeHome home;
        home.writeTool(tool);
        detectAndWait();
        const QList<ArduinoBoard> boards = m_fixture->station.boards();
        QCOMPARE(boards.size(), 1);
        QCOMPARE(boards.first().port, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(boards.first().name, QStringLiteral("serial   Serial Port (USB) Arduino Mega"));
        const QString& transcript = m_fixture->console.consoleOutput();
        QVERIFY(transcript.size() > 2'000'000);
        QVERIFY(transcript.endsWith(QStringLiteral("] Found 1 USB serial board(s)\n")));
        QVERIFY(!transcript.contains(QStringLiteral("No USB serial boards detected")));
    }

    void toolRunsWithBoardListArguments()
    {
        FakeHome home;
        // The script checks its own arguments: anything but exactly "board list" exits with 7,
        // which lists no board, so the count below fails.
        home.writeTool(QStringLiteral("[ \"$#\" = 2 ] && [ \"$1\" = board ] && [ \"$2\" = list ] || exit 7\n"
                                      "echo '/dev/ttyACM0 args-ok'"));
        detectAndWait();
        QCOMPARE(m_fixture->station.boards().size(), 1);
        QCOMPARE(m_fixture->station.boards().first().name, QStringLiteral("args-ok"));
    }

    void missingToolRaisesTheErrorAlert()
    {
        FakeHome home; // nothing in ~/bin
        detectAndWait();
        QCOMPARE(m_fixture->errors.size(), 1);
        const QString error = m_fixture->errors.first();
        // The wording around this part is left open. The transcript check below then reuses the
        // whole message, so both places must show the same text.
        QVERIFY2(error.contains(QStringLiteral("No such file")), qPrintable(error));
        QCOMPARE(m_fixture->transcript(), "[T] Detecting Arduino boards...\n[T] Error: " + error + "\n");
        QVERIFY(m_fixture->station.boards().isEmpty());
    }

    void newDetectionIsAFreshChoice()
    {
        FakeHome home;
        // The pause keeps the run going long enough for the ticks to be looked at before its
        // result arrives.
        home.writeTool(QStringLiteral("sleep 0.3; printf '/dev/ttyACM0 Mega\\n/dev/ttyACM1 Mega\\n'"));
        detectAndWait();
        m_fixture->tick({"/dev/ttyACM1"});
        QCOMPARE(m_fixture->tickedPorts(), QStringList{"/dev/ttyACM1"});

        // The operator's earlier choice is forgotten at once, and two boards found leave nothing ticked.
        m_fixture->station.detectBoards();
        // Nothing runs the event loop between the call and this check, so detectBoards() itself
        // must clear the ticks before it returns.
        QVERIFY(m_fixture->tickedPorts().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->station.isDetecting(), 20000);
        // Checked again after the result, since handling it could bring the old choice back:
        // ttyACM1 is in the new listing too.
        QVERIFY(m_fixture->tickedPorts().isEmpty());

        // One board found is ticked, though another was ticked before.
        m_fixture->tick({"/dev/ttyACM1"});
        home.writeTool(QStringLiteral("echo '/dev/ttyACM0 Mega'"));
        detectAndWait();
        QCOMPARE(m_fixture->boardPorts(), QStringList{"/dev/ttyACM0"});
        QCOMPARE(m_fixture->tickedPorts(), QStringList{"/dev/ttyACM0"});
    }
};

QTEST_GUILESS_MAIN(BoardDetectionTest)
#include "tst_BoardDetection.moc"
