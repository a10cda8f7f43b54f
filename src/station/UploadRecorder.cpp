#include "station/UploadRecorder.h"

#include "core/InBackground.h"

UploadRecorder::UploadRecorder(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_log(folder)
{}

void UploadRecorder::setToolVersion(const std::optional<QString>& version)
{
    m_toolVersion = version.value_or(QString());
}

void UploadRecorder::append(UploadRecord record, QObject* context, Written written)
{
    record.toolVersion = m_toolVersion;
    // The log is a value: the worker keeps its own copy, whatever becomes of this object.
    inBackground(
        context, [log = m_log, record] { return log.append(record); },
        [written](const std::optional<QString>& error) { written(error); });
}
