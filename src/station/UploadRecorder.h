#pragma once

#include "station/UploadRecord.h"
#include "station/UploadRecordLog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

// Writes finished uploads to the upload record off the GUI thread, one write at a time and in the order
// they came, completed with the version of arduino-cli (read once per launch), this application's version
// and the station's name. A record never waits for the tool's version: one written before it is known
// says "unknown". Each line gets its id when it is queued (a retry keeps it) and its sequence number as it
// is written. A line the record could not take is kept and written again before the next one, and every
// little while until it goes. Each answer comes back on the GUI thread.
class UploadRecorder : public QObject
{
    Q_OBJECT

public:
    struct Written
    {
        // Why the line is not on disk (it is kept to be written again); nothing when it is.
        std::optional<QString> error;
        // The record's last line had no line feed, and got one before this line.
        std::optional<QString> mended;
    };
    using WrittenHandler = std::function<void(const Written& written)>;

    explicit UploadRecorder(const QString& folder, QObject* parent = nullptr);

    QString folder() const { return m_log.folder(); }
    QString filePath() const { return m_log.filePath(); }
    // For the records appended from now on; those under way go where they were going.
    void setFolder(const QString& folder) { m_log = UploadRecordLog(folder, m_write); }
    // A stand-in for the disk's write(2), for tests of a full disk.
    void setWrite(UploadRecordLog::Write write);

    // The version's answer, empty when it could not be read.
    void setToolVersion(const std::optional<QString>& version);
    // Empty: the host's name.
    void setStationName(const QString& name);
    QString stationName() const { return m_stationName; }

    // Appends `record` with the versions and the station's name; `written` follows on this object's
    // thread, unless `context` is gone by then.
    void append(UploadRecord record, QObject* context, WrittenHandler written);

    // Lines the record could not take yet.
    qsizetype keptLines() const { return m_kept.size(); }

    // What a record says of a version not read yet.
    static QString unknownVersion() { return QStringLiteral("unknown"); }

Q_SIGNALS:
    // A line could not be written (told before the upload's own answer): why.
    void failed(const QString& error);
    // The record's last line had no line feed and got one: where, for whoever has no console to show it.
    void mended(const QString& report);
    // Lines kept since the record could not take them are on disk now.
    void keptLinesWritten(int count);
    // Lines are on disk (whoever sends the record on may look for them now).
    void linesWritten();

private:
    struct Pending
    {
        UploadRecord record;
        QPointer<QObject> context;
        WrittenHandler written;
    };

    void writeNext();
    void applyWritten(const QList<Pending>& batch, qsizetype keptBefore,
                      const UploadRecordLog::Appended& result);

    UploadRecordLog m_log;
    UploadRecordLog::Write m_write;
    QString m_toolVersion = unknownVersion();
    QString m_stationName;
    QList<Pending> m_queue;
    QList<UploadRecord> m_kept;
    bool m_writing = false;
    QTimer m_retryKept;
};
