#include "BenchHome.h"
#include "EnvironmentGuards.h"
#include "boards/BoardWatcher.h"
#include "toolchain/ToolVersionReader.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QStringList described(const QList<WatchedBoard>& boards)
{
    QStringList lines;
    for (const WatchedBoard& board : boards)
        lines.append(
            QStringList{board.board.port, board.identity.serialNumber, board.board.name, board.vid, board.pid}
                .join(u'|'));
    return lines;
}

QString megaOn(const BenchHome& home, int number)
{
    return QStringList{home.boardPort(number), BenchHome::boardSerialNumber(number),
                       QStringLiteral("Arduino Mega or Mega 2560"), QStringLiteral("0x2341"),
                       QStringLiteral("0x0042")}
        .join(u'|');
}

} // namespace

// The board watcher and the version query against the bench's stand-in, with simulated boards plugged in
// and out while the watch runs.
class BenchWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void watcherFollowsSimulatedBoards()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString firstPort = home.boardPort(1);

        BoardWatcher watcher;
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        QSignalSpy messages(&watcher, &BoardWatcher::messageReceived);
        watcher.start();
        // The board already there; the bench's built-in UART is no USB serial board.
        QTRY_COMPARE_WITH_TIMEOUT(described(watcher.boards()), QStringList{megaOn(home, 1)}, 15000);
        const QUuid first = watcher.boards().first().board.id;

        QVERIFY(home.plugInBoard(2));
        QTRY_COMPARE_WITH_TIMEOUT(described(watcher.boards()),
                                  (QStringList{megaOn(home, 1), megaOn(home, 2)}), 15000);
        QCOMPARE(watcher.boards().first().board.id, first);
        const QUuid second = watcher.boards().at(1).board.id;
        QVERIFY(second != first);

        home.unplugBoard(1);
        QTRY_COMPARE_WITH_TIMEOUT(described(watcher.boards()), QStringList{megaOn(home, 2)}, 15000);

        // Plugged in again, it is the same board: same port, serial number and id.
        QVERIFY(home.plugInBoard(1));
        QCOMPARE(home.boardPort(1), firstPort);
        QTRY_COMPARE_WITH_TIMEOUT(described(watcher.boards()),
                                  (QStringList{megaOn(home, 2), megaOn(home, 1)}), 15000);
        QCOMPARE(watcher.boards().at(1).board.id, first);
        QCOMPARE(watcher.boards().first().board.id, second);

        QVERIFY(watcher.isRunning());
        watcher.stop();
        QVERIFY(!watcher.isRunning());
        // The stopped run deletes itself once every process of its session is gone.
        QTRY_VERIFY(watcher.findChildren<ProcessRun*>().isEmpty());
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(messages.count(), 0);
    }

    void watcherStopsWhenDiscoveryFails()
    {
        BenchHome home;
        QVERIFY(home.plugInBoard(1));
        // The stand-in's failing discovery, as the real tool reports it.
        const ScopedEnvironmentVariable failingDiscovery("BENCH_DISCOVERY_ERROR", "serial discovery exited");
        BoardWatcher watcher;
        QSignalSpy stopped(&watcher, &BoardWatcher::stopped);
        QSignalSpy messages(&watcher, &BoardWatcher::messageReceived);
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 15000);
        QCOMPARE(stopped.first().first().toString(),
                 QStringLiteral("arduino-cli board list --watch exited with code 5"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral(
                     "arduino-cli board list --watch: Error detecting boards: serial discovery exited"));
        QVERIFY(watcher.boards().isEmpty());
    }

    void versionOfTheBenchTool()
    {
        BenchHome home;
        ToolVersionReader reader;
        QSignalSpy finished(&reader, &ToolVersionReader::finished);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        const std::optional<QString> version = reader.version();
        QVERIFY(version.has_value());
        // The same version the tool's text output names.
        const BenchHome::ToolRun text = home.runTool({QStringLiteral("version")});
        QVERIFY2(text.standardOutput.contains(QStringLiteral(" Version: ") + *version + u' '),
                 qPrintable(text.standardOutput));
    }
};

QTEST_GUILESS_MAIN(BenchWatcherTest)
#include "tst_BenchWatcher.moc"
