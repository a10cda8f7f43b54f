// A second program for the fleet store's tests: writes records into a station's record, or sends a record
// to the store until nothing waits, so tests can run several side by side and kill one mid-way.
//   fleet_feeder write FOLDER COUNT STATION
//   fleet_feeder send FOLDER CONNECTION STATION [--kill-after-commit]
#include "fleet/FleetStore.h"
#include "station/UploadRecordLog.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUuid>
#include <csignal>

namespace {

UploadRecord recordNumbered(int number, const QString& station)
{
    UploadRecord record;
    record.time = QDateTime::currentDateTime();
    record.imageFileName = QStringLiteral("feed.hex");
    record.imageSize = 1000 + number;
    record.imageSha256 = QStringLiteral("ab");
    record.port = QStringLiteral("/dev/ttyACM%1").arg(number % 4);
    record.serialNumber = QStringLiteral("SN%1").arg(number);
    record.boardName = QStringLiteral("Arduino Mega or Mega 2560");
    record.outcome = number % 10 == 0 ? UploadOutcome::Failed : UploadOutcome::Done;
    record.stationName = station;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return record;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream out(stdout);
    if (arguments.size() >= 5 && arguments[1] == u"write") {
        const UploadRecordLog log(arguments[2]);
        const int count = arguments[3].toInt();
        for (int done = 0; done < count;) {
            QList<UploadRecord> records;
            for (int i = 0; i < 100 && done + i < count; ++i)
                records.append(recordNumbered(done + i, arguments[4]));
            const UploadRecordLog::Appended appended = log.appendRecords(records);
            if (appended.error) {
                out << *appended.error << Qt::endl;
                return 1;
            }
            done += int(records.size());
        }
        return 0;
    }
    if (arguments.size() >= 5 && arguments[1] == u"send") {
        // Ended at the worst moment: the batch is in the store, the point not yet kept.
        std::function<void()> afterCommit;
        if (arguments.contains(QStringLiteral("--kill-after-commit")))
            afterCommit = [] { ::raise(SIGKILL); };
        FleetStore store({arguments[3], arguments[4]}, arguments[2] + QStringLiteral("/uploads.jsonl"), {},
                         nullptr, afterCommit);
        QObject::connect(&store, &FleetStore::drained, &application, [&](qint64 waiting) {
            out << "waiting " << waiting << Qt::endl;
            application.exit(waiting == 0 ? 0 : 1);
        });
        store.sendWaiting(std::chrono::seconds(120));
        return application.exec();
    }
    out << "usage: fleet_feeder write FOLDER COUNT STATION | send FOLDER CONNECTION STATION" << Qt::endl;
    return 2;
}
