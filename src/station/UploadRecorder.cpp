#include "station/UploadRecorder.h"

#include "core/InBackground.h"

UploadRecorder::UploadRecorder(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_log(folder)
{}

void UploadRecorder::expectToolVersion()
{
    m_versionPending = true;
}

void UploadRecorder::setToolVersion(const std::optional<QString>& version)
{
    m_versionPending = false;
    m_toolVersion = version.value_or(QString());
    const QList<Pending> waiting = std::exchange(m_waiting, {});
    for (const Pending& pending : waiting) {
        // A context gone while waiting took its answer with it.
        if (pending.context)
            write(pending.record, pending.context, pending.written);
    }
}

void UploadRecorder::append(UploadRecord record, QObject* context, Written written)
{
    if (m_versionPending) {
        m_waiting.append({std::move(record), context, std::move(written)});
        return;
    }
    write(std::move(record), context, std::move(written));
}

void UploadRecorder::write(UploadRecord record, QObject* context, Written written)
{
    record.toolVersion = m_toolVersion;
    // The log is a value: the worker keeps its own copy, whatever becomes of this object.
    inBackground(
        context, [log = m_log, record] { return log.append(record); },
        [written](const std::optional<QString>& error) { written(error); });
}
