#pragma once

#include "station/UploadRecord.h"

#include <QString>
#include <optional>

// The upload record on disk: uploads.jsonl in one folder (the application passes its standard data
// folder), one line per finished upload. The file is only ever appended to. Each line goes to the file
// in a single write on a descriptor opened for appending, so lines from several writers never mix, and
// it is flushed to the disk before append() reports success, so a line reported written survives a
// crash or a power cut. Appending blocks on the disk: callers keep it off the GUI thread.
class UploadRecordLog
{
public:
    explicit UploadRecordLog(const QString& folder);

    QString folder() const { return m_folder; }
    QString filePath() const;

    // Appends `record` as one line. Returns nothing when the line is on disk, else why it is not,
    // in words for the operator (the file's path and the system's reason).
    [[nodiscard]] std::optional<QString> append(const UploadRecord& record) const;

    static QString fileName() { return QStringLiteral("uploads.jsonl"); }

private:
    QString m_folder;
};
