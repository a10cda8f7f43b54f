/*
 * Pins the one-line JSON form of an upload record from both sides: the exact bytes toJsonLine
 * writes, and what fromJsonLine makes of full, older, damaged and foreign lines. Several tests
 * start from sampleRecord, which gives every key of the line a value, and then change or clear
 * what they are about. The class holds no data, so the tests do not depend on each other's order.
 * Each _data slot fills the table from which Qt Test runs the slot of the same name, once per row.
 * The text of the time is tested apart through isoTimeWithOffset, because the offset from UTC has
 * to survive as well as the moment.
 */
#include "station/UploadRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

namespace {

// A field added to the line needs a value here and a place in the expected text of
// lineHasEveryFieldInItsOrder; left unset here, it would be tested only as unknown.
UploadRecord sampleRecord()
{
    UploadRecord record;
    // QTimeZone(3600) is a fixed offset of one hour east of UTC, so the expected text ends in
    // +01:00 whatever the time zone of the machine running the test.
    record.time = QDateTime(QDate(2026, 12, 16), QTime(15, 7, 42), QTimeZone(3600));
    record.imageFileName = QStringLiteral("Fw \"v2\".HEX");
    record.imageSize = 25716;
    record.imageSha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    record.port = QStringLiteral("/dev/ttyACM0");
    record.vid = QStringLiteral("0x2341");
    record.pid = QStringLiteral("0x0042");
    record.serialNumber = QStringLiteral("85735313932351F0C1A1");
    record.boardName = QStringLiteral("Arduino Mega or Mega 2560");
    record.outcome = UploadOutcome::Done;
    record.exitCode = 0;
    // Has more decimals than the line keeps: it is written as 12.346, and that is what comes back
    // when the line is read.
    record.durationSeconds = 12.3456;
    record.toolVersion = QStringLiteral("1.5.1");
    record.slot = QStringLiteral("1-1.3");
    record.slotName = QStringLiteral("Left 1");
    record.attempt = 2;
    record.attempts = 3;
    record.failureReason = QStringLiteral("stk500v2_getsync(): timeout communicating with programmer");
    record.stationName = QStringLiteral("bench-3");
    record.applicationVersion = QStringLiteral("0.2.0");
    record.imagePath = QStringLiteral("/home/op/firmware/Fw \"v2\".HEX");
    record.jobName = QStringLiteral("Controller v2 line");
    record.jobSha256 = QStringLiteral("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
    record.flashedSerial = QStringLiteral("VT-00000042");
    record.patchedSha256 = QStringLiteral("60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752");
    record.bootCheckPassed = true;
    record.bootCheckLine = QStringLiteral("FW-OK serial=\"7\"");
    record.id = QStringLiteral("5b0c5a4e-8d0f-4f51-9a37-2f1c3b0d9e11");
    record.sequence = 1204;
    return record;
}

} // namespace

class UploadRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Compares the line byte for byte, which fixes the key names, their order, the lack of spaces
    // and the closing line feed. The order would be lost if the line were simply a QJsonObject
    // turned to text, since that sorts its keys and "time" would no longer come first.
    void lineHasEveryFieldInItsOrder()
    {
        QCOMPARE(
            sampleRecord().toJsonLine(),
            QByteArray("{\"time\":\"2026-12-16T15:07:42+01:00\",\"image\":\"Fw \\\"v2\\\".HEX\","
                       "\"size\":25716,"
                       "\"sha256\":\"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\","
                       "\"port\":\"/dev/ttyACM0\",\"vid\":\"0x2341\",\"pid\":\"0x0042\","
                       "\"serialNumber\":\"85735313932351F0C1A1\",\"board\":\"Arduino Mega or Mega 2560\","
                       "\"outcome\":\"done\",\"exitCode\":0,\"durationSeconds\":12.346,"
                       "\"arduinoCliVersion\":\"1.5.1\",\"slot\":\"1-1.3\",\"slotName\":\"Left 1\","
                       "\"attempt\":2,\"attempts\":3,"
                       "\"reason\":\"stk500v2_getsync(): timeout communicating with programmer\","
                       "\"station\":\"bench-3\",\"appVersion\":\"0.2.0\","
                       "\"imagePath\":\"/home/op/firmware/Fw \\\"v2\\\".HEX\","
                       "\"job\":\"Controller v2 line\","
                       "\"jobSha256\":"
                       "\"5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8\","
                       "\"flashedSerial\":\"VT-00000042\","
                       "\"patchedSha256\":"
                       "\"60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752\","
                       "\"bootCheck\":\"passed\",\"bootCheckLine\":\"FW-OK serial=\\\"7\\\"\","
                       "\"id\":\"5b0c5a4e-8d0f-4f51-9a37-2f1c3b0d9e11\",\"sequence\":1204}\n"));
    }

    void unknownValuesAreNull()
    {
        // Only what may be unknown is cleared. A key must stay in the line with null as its value:
        // for a missing key QJsonObject::value gives Undefined, for which isNull() is false, so
        // leaving the key out fails the loop below as well.
        UploadRecord record = sampleRecord();
        record.vid.clear();
        record.pid.clear();
        record.serialNumber.clear();
        // Optionals are reset rather than set to some number, because 0 is a real exit code and
        // false is a real result of a boot check.
        record.exitCode.reset();
        record.toolVersion.clear();
        record.slot.clear();
        record.slotName.clear();
        record.failureReason.clear();
        record.stationName.clear();
        record.applicationVersion.clear();
        record.imagePath.clear();
        record.jobName.clear();
        record.jobSha256.clear();
        record.flashedSerial.clear();
        record.patchedSha256.clear();
        record.bootCheckPassed.reset();
        record.bootCheckLine.clear();
        record.id.clear();
        record.sequence.reset();
        record.outcome = UploadOutcome::Cancelled;
        const QByteArray line = record.toJsonLine();
        QVERIFY(line.endsWith('\n'));
        // The line feed at the end must be the only one, as it is what separates one record from
        // the next.
        QCOMPARE(line.count('\n'), 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        for (const char* key :
             {"vid", "pid", "serialNumber", "exitCode", "arduinoCliVersion", "slot", "slotName", "reason",
              "station", "appVersion", "imagePath", "job", "jobSha256", "flashedSerial", "patchedSha256",
              "bootCheck", "bootCheckLine", "id", "sequence"})
            QVERIFY2(object.value(QLatin1StringView(key)).isNull(), key);
        QCOMPARE(object.value(u"outcome").toString(), QStringLiteral("cancelled"));
    }

    // A line of an upload without a boot check, or written before there was one, says nothing of it.
    void bootCheckOutcomes_data()
    {
        QTest::addColumn<QByteArray>("fields");
        // For a check that ran, 1 is passed and 0 is failed.
        QTest::addColumn<int>("passed"); // -1: none
        QTest::addColumn<QString>("line");
        // Here the keys are missing, in the next row they are present with null; both must read as
        // no check.
        QTest::newRow("older line") << QByteArray() << -1 << QString();
        QTest::newRow("no check ran")
            << QByteArray(R"(,"bootCheck":null,"bootCheckLine":null)") << -1 << QString();
        QTest::newRow("passed") << QByteArray(R"(,"bootCheck":"passed","bootCheckLine":"FW-OK")") << 1
                                << "FW-OK";
        QTest::newRow("failed") << QByteArray(R"(,"bootCheck":"failed","bootCheckLine":null)") << 0
                                << QString();
        // An unknown word here costs only the boot check and the line is still read, while an
        // unknown outcome makes the whole line unreadable, as notRecords shows.
        QTest::newRow("a word no line is written with")
            << QByteArray(R"(,"bootCheck":"maybe")") << -1 << QString();
    }

    void bootCheckOutcomes()
    {
        QFETCH(QByteArray, fields);
        QFETCH(int, passed);
        QFETCH(QString, line);
        // Time and outcome alone make a readable line. Each non-empty fields value brings its own
        // leading comma, so the empty one still leaves valid JSON.
        const std::optional<UploadRecord> read = UploadRecord::fromJsonLine(
            R"({"time":"2026-12-16T15:07:42+01:00","outcome":"done")" + fields + "}");
        QVERIFY(read.has_value());
        // Compares optionals, not plain bools, so that "no check" (-1, nullopt) cannot pass for
        // "failed" (0, an optional holding false).
        QCOMPARE(read->bootCheckPassed, passed < 0 ? std::nullopt : std::optional<bool>(passed == 1));
        QCOMPARE(read->bootCheckLine, line);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("exitCode"); // -1: none
        QTest::addColumn<int>("offsetSeconds");
        QTest::newRow("done, east of UTC") << int(UploadOutcome::Done) << 0 << 3600;
        QTest::newRow("failed with a status, UTC") << int(UploadOutcome::Failed) << 1 << 0;
        // The offset is -12600 seconds, that is -03:30: the sign has to apply to the half hour
        // too, or it would come back as -02:30.
        QTest::newRow("timed out, west of UTC, half hours")
            << int(UploadOutcome::TimedOut) << -1 << -(3 * 3600 + 1800);
        QTest::newRow("cancelled") << int(UploadOutcome::Cancelled) << -1 << 19800;
    }

    void roundTrip()
    {
        QFETCH(int, outcome);
        QFETCH(int, exitCode);
        QFETCH(int, offsetSeconds);
        UploadRecord record = sampleRecord();
        record.outcome = UploadOutcome(outcome);
        record.exitCode = exitCode < 0 ? std::nullopt : std::optional(exitCode);
        record.time = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), QTimeZone(offsetSeconds));
        // Fits in the three decimals of the line and so comes back unchanged; the sample's 12.3456
        // would not.
        record.durationSeconds = 0.75;
        const std::optional<UploadRecord> read = UploadRecord::fromJsonLine(record.toJsonLine());
        QVERIFY(read.has_value());
        // QDateTime's == compares the moment only, so 03:04:05+01:00 equals 02:04:05+00:00. A lost
        // offset would therefore not show in a comparison of the times and is checked by itself.
        QCOMPARE(read->time.offsetFromUtc(), offsetSeconds);
        QVERIFY(*read == record);
    }

    void timeAlwaysCarriesItsOffset_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDate date(2026, 3, 1);
        const QTime time(0, 0, 9);
        // Qt::ISODate would end a UTC time in Z, so the +00:00 has to be produced on purpose.
        QTest::newRow("UTC is +00:00, not Z")
            << QDateTime(date, time, QTimeZone::utc()) << "2026-03-01T00:00:09+00:00";
        QTest::newRow("negative offset")
            << QDateTime(date, time, QTimeZone(-4 * 3600)) << "2026-03-01T00:00:09-04:00";
        QTest::newRow("quarter-hour offset")
            << QDateTime(date, time, QTimeZone(5 * 3600 + 45 * 60)) << "2026-03-01T00:00:09+05:45";
        // Cut off, not rounded: 01:02:03.999 stays at second 03.
        QTest::newRow("milliseconds dropped")
            << QDateTime(date, QTime(1, 2, 3, 999), QTimeZone(0)) << "2026-03-01T01:02:03+00:00";
    }

    void timeAlwaysCarriesItsOffset()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(UploadRecord::isoTimeWithOffset(time), text);
    }

    void localTimeIsWrittenWithTheLocalOffset()
    {
        // A time in the machine's own zone, unlike the fixed offsets above. What is expected is
        // taken from now itself, so the test holds in any zone and on either side of a clock
        // change.
        const QDateTime now = QDateTime::currentDateTime();
        const QString written = UploadRecord::isoTimeWithOffset(now);
        const QDateTime read = QDateTime::fromString(written, Qt::ISODate);
        QVERIFY2(read.isValid(), qPrintable(written));
        QCOMPARE(read.offsetFromUtc(), now.offsetFromUtc());
        // Whole seconds, since the text drops the milliseconds that now still has.
        QCOMPARE(read.toSecsSinceEpoch(), now.toSecsSinceEpoch());
    }

    // Lines written before boards got numbers of their own read as having none.
    void linesWithoutSerialNumbersRead()
    {
        UploadRecord record = sampleRecord();
        // Going through QJsonObject also sorts the keys and drops the line feed, so the reader
        // must find fields by name and accept a line without its end.
        QJsonObject object = QJsonDocument::fromJson(record.toJsonLine()).object();
        object.remove(u"flashedSerial"_qs);
        object.remove(u"patchedSha256"_qs);
        const std::optional<UploadRecord> read =
            UploadRecord::fromJsonLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
        QVERIFY(read.has_value());
        record.flashedSerial.clear();
        record.patchedSha256.clear();
        // The duration is read as 12.346 while the record still holds 12.3456; the texts must be
        // the same for both.
        QCOMPARE(read->fieldTexts(), record.fieldTexts());
        // Takes two values from flashedSerial on, which relies on patchedSha256 coming right after
        // it in fieldNames. Unknown is null here and an empty text in fieldTexts.
        QCOMPARE(read->fieldValues().mid(UploadRecord::fieldNames().indexOf(QStringLiteral("flashedSerial")), 2),
                 (QList<QJsonValue>{QJsonValue::Null, QJsonValue::Null}));
    }

    void lineWrittenBeforeJobsExistedHasNone()
    {
        const std::optional<UploadRecord> read =
            UploadRecord::fromJsonLine(R"({"time":"2026-12-16T15:07:42+01:00",)"
                                       R"("image":"a.hex","outcome":"done",)"
                                       R"("imagePath":"/fw/a.hex"})");
        QVERIFY(read.has_value());
        QCOMPARE(read->imagePath, QStringLiteral("/fw/a.hex"));
        QCOMPARE(read->jobName, QString());
        QCOMPARE(read->jobSha256, QString());
        // Exported, the old line leaves the job's columns empty.
        QCOMPARE(read->fieldTexts().mid(UploadRecord::fieldNames().indexOf(QStringLiteral("job")), 2),
                 (QStringList{QString(), QString()}));
    }

    void notRecords_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The first 100 bytes end inside the sha256 text: the time is complete, yet the line is
        // refused because it is not valid JSON.
        QTest::newRow("half a line") << sampleRecord().toJsonLine().first(100);
        QTest::newRow("no time") << QByteArray(R"({"outcome":"done"})");
        QTest::newRow("unknown outcome")
            << QByteArray(R"({"time":"2026-12-16T15:07:42+01:00","outcome":"ok"})");
        QTest::newRow("not an object") << QByteArray("[]");
    }

    void notRecords()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!UploadRecord::fromJsonLine(line).has_value());
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include after it is required because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(UploadRecordTest)
#include "tst_UploadRecord.moc"
