#pragma once

#include "station/UploadRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The upload record on disk: uploads.jsonl in one folder (the application passes its standard data
// folder), one line per finished upload. The file is only ever appended to, and only while this writer
// holds the file's lock, which every writer of the record takes: a line that cannot be written whole is
// cut back under that lock, so the record stays as it was, and a record whose last line lacks its line
// feed (an older cut short write, a copy) gets one before the next line. The lines are flushed to the disk
// before the append reports success, so a line reported written survives a crash or a power cut. Only a
// regular file (or a link to one) is ever opened, never blocking: a pipe, a device or a folder in its place
// is refused at once. Appending waits on the disk: callers keep it off the GUI thread.
class UploadRecordLog
{
public:
    // Writes bytes to an open descriptor as write(2) does: how many went, or -1 with errno set. Tests
    // stand in for a full disk with it.
    using Write = std::function<qint64(int descriptor, QByteArrayView bytes)>;

    explicit UploadRecordLog(const QString& folder, Write write = {});

    QString folder() const { return m_folder; }
    QString filePath() const;

    struct Appended
    {
        // How many of the lines are on disk, from the first.
        qsizetype written = 0;
        // Why the others are not, in words for the operator (the file's path and the system's reason).
        std::optional<QString> error;
        // The record ended in part of a line, which was closed with a line feed: where, for the operator.
        std::optional<QString> mended;
    };
    // Appends `lines` (each ending in "\n") in order, as far as they go whole.
    Appended appendLines(const QList<QByteArray>& lines) const;
    // Appends `records` in order, as far as they go whole, each numbered under the lock: one more than
    // the record's last line (see sequenceAfter), so writers side by side never give a number twice.
    Appended appendRecords(const QList<UploadRecord>& records) const;

    // The sequence number of the line after `text`'s last line: that line's "sequence" plus one, where a
    // line without one (written before lines were numbered, or unreadable) counts as its place among the
    // lines that hold something, from 1. The same rule numbers old lines when they are sent.
    static qint64 sequenceAfter(QByteArrayView text);

    // Appends `record` as one line. Returns nothing when the line is on disk, else why it is not.
    [[nodiscard]] std::optional<QString> append(const UploadRecord& record) const;

    // Why `path` cannot be opened as a record or an export, if it exists and is not a regular file
    // (links followed); nothing when it is one or does not exist. Never opens it.
    static std::optional<QString> notRegularFile(const QString& path);

    static QString fileName() { return QStringLiteral("uploads.jsonl"); }

private:
    using LineAt = std::function<QByteArray(qsizetype index, qint64 sequence)>;
    Appended appendNumbered(qsizetype count, const LineAt& lineAt, bool numbered) const;

    QString m_folder;
    Write m_write;
};
