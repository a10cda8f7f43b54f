#pragma once

#include "station/UploadRecord.h"
#include "station/UploadRecordLog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

// Writes finished uploads to the upload record off the GUI thread, completed with the version of
// arduino-cli, which is read once per launch: a record that ends while the version is still being read
// waits for it. Each answer comes back on the GUI thread.
class UploadRecorder : public QObject
{
    Q_OBJECT

public:
    // Nothing when the line is on disk, else why it is not.
    using Written = std::function<void(const std::optional<QString>& error)>;

    explicit UploadRecorder(const QString& folder, QObject* parent = nullptr);

    QString folder() const { return m_log.folder(); }
    QString filePath() const { return m_log.filePath(); }

    // The version query has started: records wait for its answer.
    void expectToolVersion();
    // Its answer, empty when the version could not be read.
    void setToolVersion(const std::optional<QString>& version);

    // Appends `record` with the tool's version; `written` follows on this object's thread, unless
    // `context` is gone by then.
    void append(UploadRecord record, QObject* context, Written written);

private:
    struct Pending
    {
        UploadRecord record;
        QPointer<QObject> context;
        Written written;
    };
    void write(UploadRecord record, QObject* context, Written written);

    UploadRecordLog m_log;
    bool m_versionPending = false;
    QString m_toolVersion;
    QList<Pending> m_waiting;
};
