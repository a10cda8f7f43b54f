#include "station/UploadRecordLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

UploadRecord recordFor(const QString& image)
{
    UploadRecord record;
    record.time = QDateTime::currentDateTime();
    record.imageFileName = image;
    record.imageSize = 100;
    record.imageSha256 = QString(64, u'0');
    record.port = QStringLiteral("/dev/ttyACM0");
    record.outcome = UploadOutcome::Done;
    record.exitCode = 0;
    record.durationSeconds = 1.5;
    return record;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class UploadRecordLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendsWholeLinesAndKeepsWhatWasThere()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // The data folder does not exist yet on a first launch.
        const UploadRecordLog log(data.filePath(QStringLiteral("Vantrel/Vantrel Firmware Uploader")));
        QCOMPARE(log.filePath(), log.folder() + QStringLiteral("/uploads.jsonl"));

        const UploadRecord first = recordFor(QStringLiteral("first.hex"));
        QCOMPARE(log.append(first), std::nullopt);
        const QByteArray afterFirst = contents(log.filePath());
        QCOMPARE(afterFirst, first.toJsonLine());
        QCOMPARE(log.append(recordFor(QStringLiteral("second.hex"))), std::nullopt);
        const QByteArray afterSecond = contents(log.filePath());
        QVERIFY(afterSecond.startsWith(afterFirst));
        const QList<QByteArray> lines = afterSecond.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        QCOMPARE(UploadRecord::fromJsonLine(lines[0])->imageFileName, QStringLiteral("first.hex"));
        QCOMPARE(UploadRecord::fromJsonLine(lines[1])->imageFileName, QStringLiteral("second.hex"));
    }

    void failureGivesAReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reasonStart");
        // Cases that hold for root too, since the test command may run as root.
        QTest::newRow("folder under a plain file") << "file"
                                                   << "Could not create the folder of the upload record";
        QTest::newRow("record file is a folder") << "directory"
                                                 << "Could not open the upload record";
        QTest::newRow("disk full") << "full"
                                   << "Could not write to the upload record";
    }

    void failureGivesAReason()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reasonStart);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QString folder = data.path();
        if (setup == u"file") {
            QFile blocker(data.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = blocker.fileName() + QStringLiteral("/data");
        } else if (setup == u"directory") {
            QVERIFY(QDir(folder).mkdir(UploadRecordLog::fileName()));
        } else {
            if (!QFile::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full on this system");
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), data.filePath(UploadRecordLog::fileName())));
        }
        const std::optional<QString> reason =
            UploadRecordLog(folder).append(recordFor(QStringLiteral("a.hex")));
        QVERIFY(reason.has_value());
        QVERIFY2(reason->startsWith(reasonStart), qPrintable(*reason));
        // The reason names the place, so the operator can go and look.
        QVERIFY2(reason->contains(folder), qPrintable(*reason));
    }

    void writersSideBySideAndAKilledOneLeaveOnlyWholeLines()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        constexpr int linesPerWriter = 150;
        QProcess first;
        QProcess second;
        QProcess killed;
        for (const auto& [process, name, count] :
             {std::tuple{&first, "first", linesPerWriter}, std::tuple{&second, "second", linesPerWriter},
              std::tuple{&killed, "killed", 1000000}}) {
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(UPLOAD_RECORD_WRITER),
                           {data.path(), QString::fromLatin1(name), QString::number(count)});
        }
        QVERIFY(first.waitForStarted() && second.waitForStarted() && killed.waitForStarted());
        // Kill the third writer while it and the others are busy appending.
        const QString path = UploadRecordLog(data.path()).filePath();
        QTRY_VERIFY_WITH_TIMEOUT(contents(path).count("\"image\":\"killed-") >= 20, 30000);
        killed.kill();
        QVERIFY(killed.waitForFinished());
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const QByteArray text = contents(path);
        QVERIFY(text.endsWith('\n'));
        QHash<QString, int> perWriter;
        const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
        for (const QByteArray& line : lines) {
            const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line);
            QVERIFY2(record.has_value(), line.left(200).constData());
            const QString writer = record->imageFileName.section(u'-', 0, 0);
            QVERIFY(record->boardName == writer + QString(3000, u'x'));
            ++perWriter[writer];
        }
        QCOMPARE(perWriter.value(QStringLiteral("first")), linesPerWriter);
        QCOMPARE(perWriter.value(QStringLiteral("second")), linesPerWriter);
        QVERIFY(perWriter.value(QStringLiteral("killed")) >= 20);
    }
};

QTEST_GUILESS_MAIN(UploadRecordLogTest)
#include "tst_UploadRecordLog.moc"
