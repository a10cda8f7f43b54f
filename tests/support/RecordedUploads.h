#pragma once

#include "station/UploadRecord.h"

#include <QFile>
#include <QList>
#include <QString>

// The uploads recorded in the upload record kept in `folder`, in order; lines that are not a record are
// left out.
inline QList<UploadRecord> recordedUploads(const QString& folder)
{
    QFile file(folder + QStringLiteral("/uploads.jsonl"));
    QList<UploadRecord> records;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (const std::optional<UploadRecord> record = UploadRecord::fromJsonLine(line))
                records.append(*record);
        }
    }
    return records;
}
