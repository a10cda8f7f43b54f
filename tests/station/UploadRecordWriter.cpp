// Appends records to an upload record the way the application does, for the log's test:
//   upload_record_writer FOLDER WRITER-NAME COUNT [FILE-SIZE-LIMIT]
// With a limit the process may not make a file larger than that many bytes, as on a disk that fills up.
// Record i names the image "WRITER-NAME-i.hex" and carries a long board name, so that a line torn
// apart by another writer could not go unnoticed. Exits 1 at the first failed append.
#include "station/UploadRecordLog.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4 && arguments.size() != 5)
        return 2;
    if (arguments.size() == 5) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = arguments[4].toULongLong();
        const rlimit size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            return 2;
    }
    const UploadRecordLog log(arguments[1]);
    const QString writer = arguments[2];
    const int count = arguments[3].toInt();
    UploadRecord record;
    record.time = QDateTime::currentDateTime();
    record.imageSize = 1234;
    record.imageSha256 = QString(64, u'a');
    record.port = QStringLiteral("/dev/ttyACM0");
    record.boardName = writer + QString(3000, u'x');
    record.outcome = UploadOutcome::Done;
    record.exitCode = 0;
    for (int index = 0; index < count; ++index) {
        record.imageFileName = QStringLiteral("%1-%2.hex").arg(writer).arg(index);
        if (const std::optional<QString> error = log.append(record)) {
            QTextStream(stderr) << *error << '\n';
            return 1;
        }
    }
    return 0;
}
