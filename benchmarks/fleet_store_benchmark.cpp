// Prints how fast a station's record goes to the fleet store on a quiet loopback: the replay of 10,000
// waiting records (an outage's backlog, or a first connection), and records written one at a time, each
// sent as it comes. It starts a throwaway PostgreSQL cluster of its own (scripts/test-cluster.sh) listening
// on 127.0.0.1. Figures only: nothing here passes or fails on timing.
#include "fleet/FleetStore.h"
#include "station/UploadRecordLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

namespace {

// Text stays in this stream's buffer until it is flushed, which main does after each run and the
// destructor does at exit.
QTextStream out(stdout);

// Only the port, the serial number, the time and the id differ between records. Number 9 gives
// /dev/ttyACM1 and a serial ending in A9. The id is made afresh on each call, so calling twice
// with one number still yields two distinct records.
UploadRecord recordNumbered(int number)
{
    UploadRecord record;
    record.time = QDateTime::currentDateTime();
    record.imageFileName = QStringLiteral("blink.hex");
    record.imageSize = 25716;
    record.imageSha256 = QString(64, u'a');
    record.port = QStringLiteral("/dev/ttyACM%1").arg(number % 8);
    record.serialNumber = QStringLiteral("85735313932351F0C1A%1").arg(number);
    record.boardName = QStringLiteral("Arduino Mega or Mega 2560");
    record.outcome = UploadOutcome::Done;
    record.exitCode = 0;
    record.durationSeconds = 12.3;
    record.toolVersion = QStringLiteral("1.1.1");
    record.stationName = QStringLiteral("bench");
    record.imagePath = QStringLiteral("/srv/firmware/blink.hex");
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return record;
}

// Returns true once the store has sent at least the given number and has none waiting. A target of
// 0 leaves only the waiting count to decide. The state is tested before the clock, so a goal
// already reached counts even with the time used up.
bool waitFor(const FleetStore& store, qint64 sent, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!(store.state().sent >= sent && store.state().waiting == 0)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // main never enters exec(), so events queued for this thread are delivered here while it
        // waits.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool createDatabase(int port, const QString& name)
{
    const QString connection = QStringLiteral("admin-") + name;
    bool made = false;
    {
        // The handle and the query live in this inner block because removeDatabase() needs them
        // gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setUserName(QStringLiteral("vantrel_admin"));
        // The name goes into the statement unquoted, so it must be a plain lower-case identifier
        // such as replay1. If open() fails, the statement is not run.
        made = admin.open() && QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return made;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // A free loopback port: the one the system gives a listener, given back at once.
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    QTemporaryDir cluster(QStringLiteral("/tmp/vantrel-bench-cluster-XXXXXX"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_TEST_CLUSTER_TCP_PORT"), QString::number(port));
    // True only if the script ends normally with exit code 0 within two minutes. Its error output
    // passes through to the terminal, while its standard output stays out of the printed figures.
    const auto script = [&](const QString& command) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VANTREL_TEST_CLUSTER_SCRIPT), {command, cluster.path()});
        process.waitForFinished(120000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    if (!script(QStringLiteral("start"))) {
        out << "The PostgreSQL cluster did not start.\n";
        return 1;
    }
    const auto uri = [port](const QString& database) {
        return QStringLiteral("postgresql://vantrel_admin@127.0.0.1:%1/%2").arg(port).arg(database);
    };
    int status = 0;
    for (int run = 1; run <= 3 && status == 0; ++run) {
        // Each run gets its own pair of databases, so no run meets rows left by an earlier one.
        const QString replayDatabase = QStringLiteral("replay%1").arg(run);
        const QString steadyDatabase = QStringLiteral("steady%1").arg(run);
        if (!createDatabase(port, replayDatabase) || !createDatabase(port, steadyDatabase)) {
            out << "Could not make the benchmark's databases.\n";
            status = 1;
            break;
        }
        QTemporaryDir record;
        QList<UploadRecord> waiting;
        for (int i = 0; i < 10000; ++i)
            waiting.append(recordNumbered(i));
        // The backlog is on disk before the clock starts, so writing it is not part of the replay
        // time.
        UploadRecordLog(record.path()).appendRecords(waiting);
        QElapsedTimer clock;
        clock.start();
        {
            FleetStore store({uri(replayDatabase), QStringLiteral("bench")},
                             record.filePath(UploadRecordLog::fileName()), {});
            if (!waitFor(store, 10000, 300000)) {
                out << "The replay did not finish.\n";
                status = 1;
                // Leaves the run loop, not just this block, so the cluster is still stopped below.
                break;
            }
        }
        // Read after the block has destroyed the store, so the figure covers its construction, the
        // sending and its teardown.
        const double replaySeconds = double(clock.elapsed()) / 1000.0;

        QTemporaryDir steadyRecord;
        const UploadRecordLog log(steadyRecord.path());
        FleetStore store({uri(steadyDatabase), QStringLiteral("bench")},
                         steadyRecord.filePath(UploadRecordLog::fileName()), {});
        waitFor(store, 0, 30000);
        constexpr int oneByOne = 500;
        // Restarting here leaves the second store's construction and first wait out of the steady
        // figure.
        clock.restart();
        for (int i = 0; i < oneByOne; ++i) {
            log.appendRecords({recordNumbered(i)});
            // The record must be in the log before the store is woken to look for it.
            store.wake();
            // The target grows with each record, 1 for the first and 500 for the last, so the next
            // one is written only after this one has gone.
            if (!waitFor(store, i + 1, 30000)) {
                out << "A record was not sent.\n";
                status = 1;
                break;
            }
        }
        const double steadySeconds = double(clock.elapsed()) / 1000.0;
        // With 500 records in 2 s this prints 250 records/s and 4.00 ms each.
        out << QStringLiteral(
                   "run %1: replay of 10,000 waiting records %2 s (%3 records/s); %4 records written "
                   "and sent one at a time %5 s (%6 records/s, %7 ms each)\n")
                   .arg(run)
                   .arg(replaySeconds, 0, 'f', 2)
                   .arg(10000 / replaySeconds, 0, 'f', 0)
                   .arg(oneByOne)
                   .arg(steadySeconds, 0, 'f', 2)
                   .arg(oneByOne / steadySeconds, 0, 'f', 0)
                   .arg(steadySeconds * 1000 / oneByOne, 0, 'f', 2);
        out.flush();
    }
    // Failed runs come here too. The stores are gone by now, and the cluster's directory is
    // deleted only when main returns.
    script(QStringLiteral("stop"));
    return status;
}
