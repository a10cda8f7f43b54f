#include "station/UploadRecord.h"
#include "station/UploadRecordCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// The upload record as CSV: what a spreadsheet must read back exactly, quotes, commas, line breaks and
// names in any script included.
class UploadRecordCsvTest : public QObject
{
    Q_OBJECT

    static UploadRecord awkwardRecord()
    {
        UploadRecord record;
        record.time = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7), QTimeZone(3600));
        record.imageFileName = QStringLiteral("Prüfstand, \"v2\" 温度.hex");
        record.imageSize = 26;
        record.imageSha256 = QStringLiteral("ab12");
        record.port = QStringLiteral("/dev/ttyACM0");
        record.boardName = QStringLiteral("Mega\nclone");
        record.outcome = UploadOutcome::Failed;
        record.exitCode = 1;
        record.durationSeconds = 3.25;
        record.toolVersion = QStringLiteral("1.2.3");
        record.slot = QStringLiteral("1-1.3");
        record.slotName = QStringLiteral("Left 1");
        record.attempt = 1;
        record.attempts = 3;
        return record;
    }

private Q_SLOTS:
    void aRecordWithCommasQuotesAndOtherScripts()
    {
        const QByteArray lines = awkwardRecord().toJsonLine() + "{\"time\":\"cut sho" + "\n";
        const UploadRecordCsv::Converted converted = UploadRecordCsv::fromJsonLines(lines);
        QCOMPARE(converted.unreadableLines, 1);
        QCOMPARE(converted.csv,
                 QByteArray("time,image,size,sha256,port,vid,pid,serialNumber,board,outcome,exitCode,"
                            "durationSeconds,arduinoCliVersion,slot,slotName,attempt,attempts\r\n"
                            "2026-12-18T09:05:07+01:00,") +
                     QStringLiteral("\"Prüfstand, \"\"v2\"\" 温度.hex\"").toUtf8() +
                     ",26,ab12,/dev/ttyACM0,,,,\"Mega\nclone\",failed,1,3.25,1.2.3,1-1.3,Left 1,1,3\r\n");
    }

    void exportWritesTheWholeRecord()
    {
        QTemporaryDir folder;
        const QString record = folder.filePath("uploads.jsonl");
        {
            QFile file(record);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(awkwardRecord().toJsonLine() + awkwardRecord().toJsonLine());
        }
        const QString csv = folder.filePath("uploads.csv");
        QCOMPARE(UploadRecordCsv::exportRecord(record, csv), std::nullopt);
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
                 UploadRecordCsv::fromJsonLines(awkwardRecord().toJsonLine().repeated(2)).csv);

        // No record yet: the header alone. An unwritable place: why, never a crash.
        QCOMPARE(UploadRecordCsv::exportRecord(folder.filePath("none.jsonl"), csv), std::nullopt);
        QFile header(csv);
        QVERIFY(header.open(QIODevice::ReadOnly));
        QCOMPARE(header.readAll().count("\r\n"), 1);
        const std::optional<QString> error =
            UploadRecordCsv::exportRecord(record, folder.filePath("no/such/x.csv"));
        QVERIFY(error.has_value());
        QVERIFY(error->contains("x.csv could not be written"));
    }
};

QTEST_GUILESS_MAIN(UploadRecordCsvTest)
#include "tst_UploadRecordCsv.moc"
