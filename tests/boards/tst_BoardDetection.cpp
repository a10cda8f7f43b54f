#include "FakeHome.h"
#include "Transcript.h"
#include "boards/BoardDetection.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString previousError = QStringLiteral("an earlier failure");
}

class BoardDetectionTest : public QObject
{
    Q_OBJECT

    WindowState m_state;
    ConsoleLog m_console{m_state};
    BoardDetection m_detection{m_state, m_console, RunLimits{}};

    // Starts a detection and waits for its result to be handled.
    void detectAndWait()
    {
        m_detection.detectBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!m_state.isDetecting(), 20000);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        m_state.setConsoleOutput(QString());
        m_state.setDetectedBoards({});
        m_state.setSelectedBoard(std::nullopt);
        m_state.setShowError(false);
        m_state.setErrorMessage(previousError);
    }

    void detection_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("selectedPort"); // empty: nothing selected
        QTest::addColumn<QString>("error");        // empty: no alert, errorMessage untouched

        const QString header = QStringLiteral("Port         Protocol Type              Board Name\n");
        const QString mega = QStringLiteral("/dev/ttyACM0 serial   Serial Port (USB) Arduino Mega\n");
        const QString clone = QStringLiteral("/dev/ttyUSB0 serial   Serial Port (USB) Unknown\n");
        const QString builtIn = QStringLiteral("/dev/ttyS0   serial   Serial Port       Unknown\n");
        const auto printing = [](const QString& text) {
            return QStringLiteral("printf '%s' '") + text + u'\'';
        };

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

        QCOMPARE(maskTimestamps(m_state.consoleOutput()), transcript);
        QStringList detectedPorts;
        for (const ArduinoBoard& board : m_state.detectedBoards())
            detectedPorts.append(board.port);
        QCOMPARE(detectedPorts, ports);
        if (selectedPort.isEmpty()) {
            QVERIFY(!m_state.selectedBoard());
        } else {
            QVERIFY(m_state.selectedBoard());
            QCOMPARE(*m_state.selectedBoard(), m_state.detectedBoards().first());
        }
        QCOMPARE(m_state.showError(), !error.isEmpty());
        QCOMPARE(m_state.errorMessage(), error.isEmpty() ? previousError : error);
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
        QTest::newRow("the board's row first") << header + mega + others;
        QTest::newRow("the board's row last") << header + others + mega;
    }

    void aLongListingKeepsItsBoard()
    {
        QFETCH(QString, tool);
        FakeHome home;
        home.writeTool(tool);
        detectAndWait();
        QCOMPARE(m_state.detectedBoards().size(), 1);
        QCOMPARE(m_state.detectedBoards().first().port, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(m_state.detectedBoards().first().name,
                 QStringLiteral("serial   Serial Port (USB) Arduino Mega"));
        QVERIFY(m_state.consoleOutput().size() > 2'000'000);
        QVERIFY(m_state.consoleOutput().endsWith(QStringLiteral("] Found 1 USB serial board(s)\n")));
        QVERIFY(!m_state.consoleOutput().contains(QStringLiteral("No USB serial boards detected")));
    }

    void toolRunsWithBoardListArguments()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("[ \"$#\" = 2 ] && [ \"$1\" = board ] && [ \"$2\" = list ] || exit 7\n"
                                      "echo '/dev/ttyACM0 args-ok'"));
        detectAndWait();
        QCOMPARE(m_state.detectedBoards().size(), 1);
        QCOMPARE(m_state.detectedBoards().first().name, QStringLiteral("args-ok"));
    }

    void missingToolRaisesTheErrorAlert()
    {
        FakeHome home; // nothing in ~/bin
        detectAndWait();
        const QString error = m_state.errorMessage();
        QVERIFY2(error.contains(QStringLiteral("No such file")), qPrintable(error));
        QCOMPARE(maskTimestamps(m_state.consoleOutput()),
                 "[T] Detecting Arduino boards...\n[T] Error: " + error + "\n");
        QVERIFY(m_state.showError());
        QVERIFY(m_state.detectedBoards().isEmpty());
    }

    void newDetectionForgetsThePreviousBoardsAtOnce()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("sleep 0.3; echo '/dev/ttyACM0 Mega'"));
        const ArduinoBoard previous =
            ArduinoBoard::make(QStringLiteral("/dev/ttyACM0"), QStringLiteral("Mega"));
        m_state.setDetectedBoards({previous});
        m_state.setSelectedBoard(previous);

        m_detection.detectBoards();
        QVERIFY(m_state.isDetecting());
        QVERIFY(m_state.detectedBoards().isEmpty());
        QVERIFY(!m_state.selectedBoard());
        QTRY_VERIFY_WITH_TIMEOUT(!m_state.isDetecting(), 20000);

        // The same board comes back as a new record, and that record is the one selected.
        QCOMPARE(m_state.detectedBoards().size(), 1);
        QVERIFY(m_state.detectedBoards().first() != previous);
        QCOMPARE(m_state.selectedBoard(), std::optional<ArduinoBoard>(m_state.detectedBoards().first()));
    }

    void errorMessageIsSetBeforeTheAlertIsRaised()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("echo 'no permission' >&2; exit 1"));
        QString messageWhenRaised;
        const QObject listener;
        connect(&m_state, &WindowState::showErrorChanged, &listener,
                [&] { messageWhenRaised = m_state.errorMessage(); });
        detectAndWait();
        QCOMPARE(messageWhenRaised, QStringLiteral("no permission\n"));
    }
};

QTEST_GUILESS_MAIN(BoardDetectionTest)
#include "tst_BoardDetection.moc"
