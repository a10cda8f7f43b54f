#pragma once

#include "core/UploadOutcome.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What one finished upload leaves in the upload record: which image went onto which board, how it
// ended and with which tool. One compact JSON object per line, keys in a fixed order, unknown values
// as null, so the file reads well both in a terminal and in a script.
struct UploadRecord
{
    QDateTime time; // when the upload ended; written in ISO 8601 with its offset from UTC
    QString imageFileName;
    qint64 imageSize = 0;
    QString imageSha256; // lower-case hex
    QString port;
    QString vid; // the tool's spelling, e.g. "0x2341"; empty when unknown
    QString pid;
    QString serialNumber; // empty when unknown
    QString boardName;
    UploadOutcome outcome = UploadOutcome::Failed;
    std::optional<int> exitCode; // absent when the tool did not exit by itself (never started, killed)
    double durationSeconds = 0;
    QString toolVersion;        // arduino-cli's VersionString; empty when unknown
    QString slot;               // the USB path of the port's socket, e.g. "1-1.3"; empty when unknown
    QString slotName;           // what the operator named that slot; empty when unnamed
    int attempt = 1;            // which try of this upload the line is about, from 1
    int attempts = 1;           // the most tries the upload was allowed
    QString failureReason;      // why it failed, in one line; empty when it did not fail
    QString stationName;        // the station that wrote the line: its host name unless named otherwise
    QString applicationVersion; // this application's version; empty when unknown
    QString imagePath;          // the image file's full path
    QString jobName;            // the production job the upload ran by; empty when none
    QString jobSha256;          // the SHA-256 of that job's file, lower-case hex; empty when none
    QString flashedSerial;      // the number written into the board's image, as text; empty when none
    QString patchedSha256;      // SHA-256 of the image as flashed with that number; empty when none
    // The boot check after the flash: "passed" or "failed"; none when no check ran to its end (or the
    // line is older than the check).
    std::optional<bool> bootCheckPassed;
    QString bootCheckLine; // the board's line that passed it; empty otherwise
    // The line's own identity, so a store that collects the records of many stations takes it once
    // however often it is sent: a UUID, given when the line is first queued; empty on lines written
    // before records were sent anywhere.
    QString id;
    // The line's place in its station's record, from 1: given under the record's lock as the line is
    // written, one more than the line before it. Absent on older lines (their place in the file stands in).
    std::optional<qint64> sequence;

    // The line as written, ending in "\n".
    QByteArray toJsonLine() const;
    // Reads a line written by toJsonLine(); empty when it is not one.
    static std::optional<UploadRecord> fromJsonLine(QByteArrayView line);

    // A whole record's text read line by line: what could be read, and what not.
    struct ReadLines;
    static ReadLines readLines(QByteArrayView text);

    // How a line spells an outcome ("done", "failed", "cancelled", "timed out"), and back: none for a
    // name no line is written with.
    static QString outcomeName(UploadOutcome outcome);
    static std::optional<UploadOutcome> outcomeNamed(QStringView name);
    // "2026-12-16T15:07:42+01:00": seconds, and the offset always spelled out (never "Z").
    static QString isoTimeWithOffset(const QDateTime& time);

    // The keys of a line, in the order they are written.
    static QStringList fieldNames();
    // The line's values as text in the order of fieldNames(); unknown values empty.
    QStringList fieldTexts() const;
    // The same values as JSON has them: texts, numbers, and null for unknown ones.
    QList<QJsonValue> fieldValues() const;

    friend bool operator==(const UploadRecord&, const UploadRecord&) = default;
};

struct UploadRecord::ReadLines
{
    QList<UploadRecord> records;
    // Lines that hold something, read or not.
    int lines = 0;
    // Lines that are not upload records (a line cut short by a crash, say).
    int unreadableLines = 0;
    // The number of the first of them in the text (from 1); 0 when there is none.
    int firstUnreadableLine = 0;
};
