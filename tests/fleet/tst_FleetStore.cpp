/*
 * Runs FleetStore against PostgreSQL databases made for each case and compares the uploads table
 * with the station's record file. Most cases write records with UploadRecordLog, start a store on
 * that file, wait until its state shows the result and then read the table back. A store remembers
 * how far it got in a .fleet-sent file beside the record, and several cases lose or delay that
 * file to show that resending adds no rows. Others break the server, the sign-in or the tables, or
 * run feeder processes that can be killed or work side by side. The last cases check FleetReport
 * over what was sent.
 */
#include "TestDatabase.h"
#include "fleet/FleetOutbox.h"
#include "fleet/FleetReport.h"
#include "fleet/FleetStore.h"
#include "station/UploadRecordLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The station's record sent to a real PostgreSQL server: every line once, in order, whatever fails when.
class FleetStoreTest : public QObject
{
    Q_OBJECT

    static constexpr int sendMs = 60000;

    // The fields follow from the number so that a row can be predicted: number 7 has size 107,
    // serial SN7, outcome Failed and exit code 1, as every seventh one fails, starting with 0.
    static UploadRecord recordNumbered(int number)
    {
        UploadRecord record;
        record.time = QDateTime(QDate(2027, 1, 2), QTime(9, 0).addSecs(number), Qt::OffsetFromUTC, 3600);
        record.imageFileName = QStringLiteral("blink.hex");
        record.imageSize = 100 + number;
        record.imageSha256 = QStringLiteral("ab12");
        record.port = QStringLiteral("/dev/ttyACM0");
        record.serialNumber = QStringLiteral("SN%1").arg(number);
        record.boardName = QStringLiteral("Arduino Mega or Mega 2560");
        record.outcome = number % 7 == 0 ? UploadOutcome::Failed : UploadOutcome::Done;
        record.exitCode = number % 7 == 0 ? 1 : 0;
        record.durationSeconds = 12.5;
        record.stationName = QStringLiteral("bench-1");
        // The id is new on every call, so two records made with the same number still count as two
        // uploads.
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return record;
    }

    // Writes the numbers from up to from + count - 1, so 11 and 12 give 11 to 22. A failure here
    // leaves only this helper, not the test that called it.
    static void writeRecords(const QString& folder, int from, int count)
    {
        QList<UploadRecord> records;
        for (int i = from; i < from + count; ++i)
            records.append(recordNumbered(i));
        const UploadRecordLog::Appended appended = UploadRecordLog(folder).appendRecords(records);
        QVERIFY2(!appended.error, qPrintable(appended.error.value_or(QString())));
    }

    static QString recordPath(const QTemporaryDir& folder)
    {
        return folder.filePath(UploadRecordLog::fileName());
    }

    // The ids of the record's lines in the order written, as the store must have them.
    static QStringList idsInRecord(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QStringList ids;
        qint64 position = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // Only lines with content are counted, and the count goes up before it is used, so the
            // first line has position 1, like the first sequence number in the store.
            ++position;
            const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line);
            // A line that has no id, or cannot be read as a record, gets one derived from its
            // position and bytes. The test uses the store's own derivation, so both sides must see
            // the line without its line break.
            ids.append(record && !record->id.isEmpty() ? record->id : FleetOutbox::derivedId(position, line));
        }
        return ids;
    }

    static QStringList idsInStore(const TestDatabase& database, const QString& station)
    {
        QStringList ids;
        // Sorting by sequence makes the comparison with the record one of order as well as
        // content; a plain SELECT promises no order.
        for (const QVariantList& row : database.rows(
                 QStringLiteral("SELECT id::text FROM uploads WHERE station = '%1' ORDER BY sequence")
                     .arg(station)))
            ids.append(row.at(0).toString());
        return ids;
    }

    static qint64 rowCount(const TestDatabase& database)
    {
        const QList<QVariantList> rows = database.rows(QStringLiteral("SELECT count(*) FROM uploads"));
        // -1 when no row came back, so that a count that could not be made is not mistaken for an
        // empty table.
        return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
    }

    static bool allSent(const FleetStore& store, qint64 count)
    {
        // All three are needed: nothing waiting says little while a problem stands, and the count
        // tells whether the records just written were seen. It is a running total for the record,
        // 1,202 and then 1,205 after three more.
        return store.state().problem == FleetSendState::Problem::None && store.state().waiting == 0 &&
               store.state().sent == count;
    }

private Q_SLOTS:
    // Old lines (without id or number), then numbered ones in three batches: each arrives once, in the
    // record's order, and a store that forgot how far it got (its point file gone) doubles nothing.
    void recordsArriveOnceInOrder()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        QTemporaryDir folder;
        const UploadRecord old = recordNumbered(0);
        UploadRecord older = old;
        // Both old lines are the same text without an id, so only their position can give them
        // different ids. If the derivation ignored it, one of the two would be lost.
        older.id.clear();
        QVERIFY(!UploadRecordLog(folder.path()).appendLines({older.toJsonLine(), older.toJsonLine()}).error);
        writeRecords(folder.path(), 1, 1200);
        {
            FleetStore store({database->uri(), QStringLiteral("line-2-a")}, recordPath(folder), {});
            QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 1202), sendMs);
            QCOMPARE(FleetStore::statusLine(store.state(), QLocale(QLocale::English)),
                     QStringLiteral("Fleet store: all 1,202 records sent"));
            // The running store gets three more records, and wake() tells it to look again; its
            // count goes on from 1,202.
            writeRecords(folder.path(), 1201, 3);
            store.wake();
            QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 1205), sendMs);
        }
        const QStringList expected = idsInRecord(recordPath(folder));
        QCOMPARE(expected.size(), 1205);
        QCOMPARE(idsInStore(*database, QStringLiteral("line-2-a")), expected);
        // The sequence numbers continue the record's places: 1 and 2 for the old lines, then 3...
        const QList<QVariantList> numbers = database->rows(
            QStringLiteral("SELECT min(sequence), max(sequence), count(DISTINCT sequence) FROM uploads"));
        // From 1 to 1,205 with 1,205 different values: no number is missing and none is used
        // twice.
        QCOMPARE(numbers.first(), (QVariantList{qint64(1), qint64(1205), qint64(1205)}));
        // The columns are the record's fields.
        const QList<QVariantList> first = database->rows(QStringLiteral(
            "SELECT image, size, outcome, serial_number, exit_code, record_station, job IS NULL FROM uploads "
            "WHERE sequence = 9"));
        // The two old lines hold places 1 and 2, so record n is at n + 2, and sequence 9 is number
        // 7. Its record_station is the name written in the record, bench-1, while the station
        // column holds the name from the settings, line-2-a.
        QCOMPARE(first.first(),
                 (QVariantList{QStringLiteral("blink.hex"), qint64(107), QStringLiteral("failed"),
                               QStringLiteral("SN7"), 1, QStringLiteral("bench-1"), true}));

        // Without this file the next store starts from the first line and offers all 1,205 records
        // again; the table must not grow.
        QVERIFY(QFile::remove(recordPath(folder) + QStringLiteral(".fleet-sent")));
        FleetStore again({database->uri(), QStringLiteral("line-2-a")}, recordPath(folder), {});
        QTRY_VERIFY_WITH_TIMEOUT(allSent(again, 1205), sendMs);
        QCOMPARE(rowCount(*database), 1205);
    }

    // The server stopped while the station writes records, then started again: the line said how many
    // waited, and every record arrives, none twice.
    void serverStoppedAndStartedAgain()
    {
        QString why;
        // This case stops its server, so it starts a cluster of its own and makes the database
        // there.
        const auto cluster = TestCluster::start(&why);
        QVERIFY2(cluster, qPrintable(why));
        const auto database = TestDatabase::createOn(cluster->host(), cluster->port(), &why);
        QVERIFY2(database, qPrintable(why));
        QTemporaryDir folder;
        writeRecords(folder.path(), 1, 10);
        FleetStore store({database->uri(), QStringLiteral("s")}, recordPath(folder), {});
        // The spy is in place before the first pass, so an alert from any stage of the outage
        // would be counted.
        QSignalSpy alerts(&store, &FleetStore::alert);
        QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 10), sendMs);

        QVERIFY(cluster->stop());
        writeRecords(folder.path(), 11, 12);
        store.wake();
        // Both conditions are awaited together: the state must show that the server is away and
        // also count the twelve records written since, numbers 11 to 22.
        QTRY_VERIFY_WITH_TIMEOUT(store.state().problem == FleetSendState::Problem::Unreachable &&
                                     store.state().waiting == 12,
                                 sendMs);
        const QString line = FleetStore::statusLine(store.state(), QLocale(QLocale::English));
        // The time and the server's reason differ from run to run, so only their shape is checked.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Fleet store: 12 records waiting, server unreachable since "
                                              "\\d\\d:\\d\\d: .+"))
                .match(line)
                .hasMatch(),
            qPrintable(line));

        // No wake() follows the restart: the store has to try again by itself. The total of 22 is
        // the ten sent before and the twelve that waited.
        QVERIFY(cluster->restart());
        QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 22), sendMs);
        QCOMPARE(idsInStore(*database, QStringLiteral("s")), idsInRecord(recordPath(folder)));
        // A server away is no alert: the line says it.
        QCOMPARE(alerts.count(), 0);
    }

    // Killed after the store committed a batch and before the point was kept: sent again, doubled never.
    void killedBetweenInsertAndPoint()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        QTemporaryDir folder;
        writeRecords(folder.path(), 1, 1200);
        QProcess killed;
        // The feeder runs as a separate process because the kill must hit a whole program: it
        // raises SIGKILL from the hook that runs after a commit, so none of its own clean-up takes
        // place.
        killed.start(QStringLiteral(FLEET_FEEDER),
                     {QStringLiteral("send"), folder.path(), database->uri(), QStringLiteral("k"),
                      QStringLiteral("--kill-after-commit")});
        QVERIFY(killed.waitForFinished(sendMs));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        // Exactly one batch of 500 out of 1,200 was committed, and the missing point file shows
        // that the kill came before the progress was kept.
        QCOMPARE(rowCount(*database), 500);
        QVERIFY(!QFile::exists(recordPath(folder) + QStringLiteral(".fleet-sent")));

        QProcess again;
        again.start(QStringLiteral(FLEET_FEEDER),
                    {QStringLiteral("send"), folder.path(), database->uri(), QStringLiteral("k")});
        QVERIFY(again.waitForFinished(sendMs));
        QCOMPARE(again.readAllStandardOutput(), QByteArray("waiting 0\n"));
        QCOMPARE(idsInStore(*database, QStringLiteral("k")), idsInRecord(recordPath(folder)));
    }

    // The server answers but will not take this station: one alert however often it is tried again.
    void refusedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        // The first column chooses what is broken below; the second is the part of the server's
        // message that the alert must repeat.
        QTest::newRow("wrong password in the password file") << "wrong password"
                                                             << "password authentication failed";
        QTest::newRow("missing database") << "missing database"
                                          << "does not exist";
        QTest::newRow("role may not log in") << "no login"
                                             << "not permitted to log in";
    }

    void refusedOnce()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        // Roles belong to the whole server, not to one database, so the name is built from the
        // database's own. createRole() returns the error text, empty when it worked.
        const QString role = QStringLiteral("r_") + database->name();
        QVERIFY2(database->createRole(role, QStringLiteral("right")).isEmpty(), "role");
        QTemporaryDir folder;
        QFile passwords(folder.filePath(QStringLiteral("pgpass")));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        // The fields of a password file are host, port, database, user and password. The first
        // three match anything, so the line applies wherever the test server listens.
        passwords.write(QStringLiteral("*:*:*:%1:%2\n")
                            .arg(role, how == u"wrong password" ? u"wrong" : u"right")
                            .toUtf8());
        passwords.close();
        // libpq ignores a password file that the group or others can read; with wider permissions
        // every row would fail for want of a password.
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (how == u"no login")
            QCOMPARE(database->exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(role)), QString());
        QString connection = database->uri(role, QStringLiteral("passfile=") + passwords.fileName());
        // The name is replaced together with the '/' before it and the '?' after it, because the
        // role in the same address contains the database name too.
        if (how == u"missing database")
            connection.replace(u'/' + database->name() + u'?', QStringLiteral("/nowhere?"));
        writeRecords(folder.path(), 1, 3);

        FleetStore store({connection, QStringLiteral("s")}, recordPath(folder), {});
        QSignalSpy alerts(&store, &FleetStore::alert);
        // The first try and two more (after 1 s and 2 s).
        QTRY_VERIFY_WITH_TIMEOUT(store.state().passes >= 3, sendMs);
        // At least three passes have ended in the same refusal, yet the operator is told once.
        QCOMPARE(alerts.count(), 1);
        const QString alert = alerts.first().first().toString();
        QVERIFY2(alert.startsWith(u"The fleet store refused this station: ") && alert.contains(reason),
                 qPrintable(alert));
        // This is the role's real password, which the alert must not give away.
        QVERIFY(!alert.contains(u"right"));
        QCOMPARE(store.state().problem, FleetSendState::Problem::Refused);
        // A refusal loses nothing: the three records still wait for a later try.
        QCOMPARE(store.state().waiting, 3);
    }

    // The right password from the password file: scram-sha-256 sign-in, and the records go.
    void passwordFromThePasswordFile()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const QString role = QStringLiteral("r_") + database->name();
        QVERIFY2(database->createRole(role, QStringLiteral("right")).isEmpty(), "role");
        QTemporaryDir folder;
        QFile passwords(folder.filePath(QStringLiteral("pgpass")));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        passwords.write(QStringLiteral("*:*:*:%1:right\n").arg(role).toUtf8());
        passwords.close();
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        writeRecords(folder.path(), 1, 3);
        // The same set-up as in the refusals, with nothing broken, so it shows that the role, the
        // file and the passfile parameter work together when they are right.
        FleetStore store(
            {database->uri(role, QStringLiteral("passfile=") + passwords.fileName()), QStringLiteral("s")},
            recordPath(folder), {});
        QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 3), sendMs);
        QCOMPARE(rowCount(*database), 3);
    }

    // Tables newer than this program knows: refused with a sentence, once, and nothing written.
    void newerSchemaRefused()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        // The version table is there before the store first connects, so the store meets it as it
        // would meet tables set up by a newer program.
        QCOMPARE(database->exec(QStringLiteral("CREATE TABLE fleet_schema (version integer NOT NULL); "
                                               "INSERT INTO fleet_schema VALUES (2)")),
                 QString());
        QTemporaryDir folder;
        writeRecords(folder.path(), 1, 2);
        FleetStore store({database->uri(), QStringLiteral("s")}, recordPath(folder), {});
        QSignalSpy alerts(&store, &FleetStore::alert);
        // The second pass matters: only after it does a count of one show that the alert is not
        // repeated.
        QTRY_VERIFY_WITH_TIMEOUT(store.state().passes >= 2, sendMs);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(
            alerts.first().first().toString(),
            QStringLiteral("The fleet store's tables are of version 2, newer than this program knows (1): "
                           "this station sends nothing to it until Vantrel Firmware Uploader is updated."));
        QCOMPARE(store.state().problem, FleetSendState::Problem::Schema);
        // to_regclass gives NULL for a table that does not exist, so the store stopped at the
        // version and did not create its own tables.
        QVERIFY(
            database->rows(QStringLiteral("SELECT to_regclass('uploads') IS NULL")).first().first().toBool());
    }

    // A store being replaced while its connection attempt hangs (a server's host that takes the
    // connection and never answers) ends in the background: stop() does not wait for the attempt, and
    // stopped() follows once it has given up.
    void stoppingDoesNotWaitForAHangingConnection()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        // The address starts zeroed, so the port is 0 and bind() lets the system pick a free one.
        // getsockname() has to come after it to learn which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        QTemporaryDir folder;
        // One waiting record gives the store something to send, and so a reason to connect.
        QVERIFY(!UploadRecordLog(folder.path()).appendRecords({recordNumbered(0)}).error);
        // The timeout of 5 seconds ends the hanging attempt by itself; the wait for stopped()
        // further down relies on it being shorter than sendMs.
        const FleetStoreSettings settings{
            QStringLiteral("host=127.0.0.1 port=%1 dbname=line user=station connect_timeout=5")
                .arg(ntohs(address.sin_port)),
            QStringLiteral("east")};
        auto store = std::make_unique<FleetStore>(settings, folder.filePath(UploadRecordLog::fileName()),
                                                  QString());
        // The sender is in its attempt once the connection is there; it is held open and never answered.
        int held = -1;
        QTRY_VERIFY_WITH_TIMEOUT((held = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0 ||
                                     (::usleep(20000), false),
                                 sendMs);
        // The accepted socket stays open until the test ends. Closing it early would make the
        // attempt fail at once, and stop() would have nothing to wait for.
        const auto closeHeld = qScopeGuard([held] { ::close(held); });
        QSignalSpy stopped(store.get(), &FleetStore::stopped);
        store->stop();
        // stop() has returned while the attempt still hangs: the store is not yet stopped and has
        // not said so. Had stop() waited, both checks would fail.
        QVERIFY(!store->isStopped());
        QCOMPARE(stopped.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, sendMs);
        QVERIFY(store->isStopped());
    }

    // A store no station has sent to yet reports no uploads: no tables is no error.
    void reportOfAnEmptyStoreHasNoRows()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const auto connection = std::get<FleetConnection>(FleetConnection::parse(database->uri()));
        const auto report = FleetReport::query(connection, std::nullopt);
        if (const QString* error = std::get_if<QString>(&report))
            QFAIL(qPrintable(*error));
        QVERIFY(std::get<QList<FleetReportRow>>(report).isEmpty());
        // Asking for a report must not create the tables either; that is left to a station that
        // sends.
        QVERIFY(
            database->rows(QStringLiteral("SELECT to_regclass('uploads') IS NULL")).first().first().toBool());
    }

    // The report's figures against a plain count over the same records, made here from the lines.
    void reportMatchesAnIndependentCount()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        // The seed is fixed, so each run makes the same choices and a failure can be repeated.
        QRandomGenerator random(20270103);
        const QStringList images{QStringLiteral("a.hex"), QStringLiteral("b.hex")};
        // Done is listed twice, which gives it two chances in five. Cancelled is neither a pass
        // nor a failure, so uploads can exceed the sum of the two.
        const QList<UploadOutcome> outcomes{UploadOutcome::Done, UploadOutcome::Done, UploadOutcome::Failed,
                                            UploadOutcome::TimedOut, UploadOutcome::Cancelled};
        struct Count
        {
            qint64 uploads = 0, passes = 0, failures = 0;
            // A set, because 300 records share 40 serial numbers and the report names a failed
            // board once per group, however often it failed.
            QSet<QString> failed;
        };
        QMap<std::tuple<QString, QString, QString>, Count> expected;
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        for (const QString& station : {QStringLiteral("east"), QStringLiteral("west")}) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            QList<UploadRecord> records;
            for (int i = 0; i < 300; ++i) {
                UploadRecord record = recordNumbered(i);
                // Days in the station's own time: late evening west of UTC is the next day in UTC.
                record.time = QDateTime(QDate(2027, 1, 1 + int(random.bounded(3))), QTime(23, 30),
                                        Qt::OffsetFromUTC, -5 * 3600);
                record.imageFileName = images.at(int(random.bounded(2)));
                record.outcome = outcomes.at(int(random.bounded(int(outcomes.size()))));
                record.serialNumber = QStringLiteral("SN%1").arg(random.bounded(40));
                records.append(record);
                // The day is taken in the record's own offset: 23:30 at -05:00 on 2 January is
                // 04:30 UTC on the 3rd, and must count for the 2nd.
                Count& count =
                    expected[{station, record.imageFileName, record.time.date().toString(Qt::ISODate)}];
                ++count.uploads;
                count.passes += record.outcome == UploadOutcome::Done ? 1 : 0;
                const bool failed =
                    record.outcome == UploadOutcome::Failed || record.outcome == UploadOutcome::TimedOut;
                count.failures += failed ? 1 : 0;
                if (failed)
                    count.failed.insert(record.serialNumber);
            }
            QVERIFY(!UploadRecordLog(folders.back()->path()).appendRecords(records).error);
            // Each station has its own folder, and with it its own record and point file. The
            // store lives for one turn of the loop, so the stations send one after the other here.
            FleetStore store({database->uri(), station},
                             folders.back()->filePath(UploadRecordLog::fileName()), {});
            QTRY_VERIFY_WITH_TIMEOUT(allSent(store, 300), sendMs);
        }
        const auto connection = std::get<FleetConnection>(FleetConnection::parse(database->uri()));
        const auto report = FleetReport::query(connection, std::nullopt);
        if (const QString* error = std::get_if<QString>(&report))
            QFAIL(qPrintable(*error));
        const QList<FleetReportRow> rows = std::get<QList<FleetReportRow>>(report);
        // Equal sizes rule out a missing group. A group that should not exist is caught below,
        // where value() returns zeros for an unknown key and the upload count then differs.
        QCOMPARE(rows.size(), expected.size());
        for (const FleetReportRow& row : rows) {
            const Count count = expected.value({row.station, row.image, row.day.toString(Qt::ISODate)});
            QCOMPARE(row.uploads, count.uploads);
            QCOMPARE(row.passes, count.passes);
            QCOMPARE(row.failures, count.failures);
            QStringList failed(count.failed.begin(), count.failed.end());
            // A QSet has no fixed order, so the serials are sorted to match the report's list.
            failed.sort();
            QCOMPARE(row.failedSerials, failed);
        }
        // --since leaves out the days before it.
        const auto since = FleetReport::query(connection, QDate(2027, 1, 3));
        const QList<FleetReportRow> late = std::get<QList<FleetReportRow>>(since);
        // all_of is true for an empty list, so the rows must be there before their days mean
        // anything. The records end on 3 January, which leaves that single day.
        QVERIFY(!late.isEmpty());
        QVERIFY(std::ranges::all_of(late,
                                    [](const FleetReportRow& row) { return row.day == QDate(2027, 1, 3); }));
    }

    // Several stations sending into one store at once, one of them with 10,000 records: all there, each
    // station's in its own order.
    void manyStationsAtOnce()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const QList<std::pair<QString, int>> stations{
            {QStringLiteral("a"), 10000}, {QStringLiteral("b"), 700}, {QStringLiteral("c"), 700}};
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        std::vector<std::unique_ptr<QProcess>> senders;
        for (const auto& [station, count] : stations) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            // Each record is written in full before any sender starts, so the senders compete over
            // the store and not over unfinished files.
            QProcess writer;
            writer.start(QStringLiteral(FLEET_FEEDER),
                         {QStringLiteral("write"), folders.back()->path(), QString::number(count), station});
            QVERIFY(writer.waitForFinished(sendMs));
            QCOMPARE(writer.exitCode(), 0);
        }
        // All senders are started before the first is waited for; starting and waiting in one loop
        // would run them one by one. They are held by pointer because a QProcess cannot be copied
        // or moved.
        for (std::size_t i = 0; i < folders.size(); ++i) {
            senders.push_back(std::make_unique<QProcess>());
            senders.back()->start(
                QStringLiteral(FLEET_FEEDER),
                {QStringLiteral("send"), folders[i]->path(), database->uri(), stations[qsizetype(i)].first});
        }
        for (std::size_t i = 0; i < senders.size(); ++i) {
            // This allows more than the 120 seconds the feeder gives its own sending, so a slow
            // feeder can report what still waits before the test gives up.
            QVERIFY(senders[i]->waitForFinished(180000));
            QCOMPARE(senders[i]->readAllStandardOutput(), QByteArray("waiting 0\n"));
            QCOMPARE(idsInStore(*database, stations[qsizetype(i)].first),
                     idsInRecord(folders[i]->filePath(UploadRecordLog::fileName())));
        }
        // 10,000 + 700 + 700: the three stations share one table, and nothing else is in it.
        QCOMPARE(rowCount(*database), 11400);
    }
};

QTEST_GUILESS_MAIN(FleetStoreTest)
#include "tst_FleetStore.moc"
