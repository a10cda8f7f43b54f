#pragma once

#include "station/UploadRecord.h"
#include "station/UploadRecordLog.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Writes finished uploads to the upload record off the GUI thread, completed with the version of
// arduino-cli, which is read once per launch. A record never waits for that version: one written
// before it is known says "unknown". Each answer comes back on the GUI thread.
class UploadRecorder : public QObject
{
    Q_OBJECT

public:
    // Nothing when the line is on disk, else why it is not.
    using Written = std::function<void(const std::optional<QString>& error)>;

    explicit UploadRecorder(const QString& folder, QObject* parent = nullptr);

    QString folder() const { return m_log.folder(); }
    QString filePath() const { return m_log.filePath(); }
    // For the records appended from now on; those under way go where they were going.
    void setFolder(const QString& folder) { m_log = UploadRecordLog(folder); }

    // The version's answer, empty when it could not be read.
    void setToolVersion(const std::optional<QString>& version);

    // Appends `record` with the tool's version; `written` follows on this object's thread, unless
    // `context` is gone by then.
    void append(UploadRecord record, QObject* context, Written written);

    // What a record says of a version not read yet.
    static QString unknownVersion() { return QStringLiteral("unknown"); }

private:
    UploadRecordLog m_log;
    QString m_toolVersion = unknownVersion();
};
