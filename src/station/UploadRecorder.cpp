#include "station/UploadRecorder.h"

#include "core/InBackground.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>
#include <chrono>

namespace {

// How often lines kept from a full disk are tried again when no new line brings them along.
constexpr std::chrono::seconds keptRetryInterval{15};

} // namespace

UploadRecorder::UploadRecorder(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_log(folder)
    , m_stationName(QSysInfo::machineHostName())
{
    m_retryKept.setSingleShot(true);
    m_retryKept.setInterval(keptRetryInterval);
    connect(&m_retryKept, &QTimer::timeout, this, &UploadRecorder::writeNext);
}

void UploadRecorder::setWrite(UploadRecordLog::Write write)
{
    m_write = std::move(write);
    m_log = UploadRecordLog(m_log.folder(), m_write);
}

void UploadRecorder::setToolVersion(const std::optional<QString>& version)
{
    m_toolVersion = version.value_or(QString());
}

void UploadRecorder::setStationName(const QString& name)
{
    m_stationName = name.isEmpty() ? QSysInfo::machineHostName() : name;
}

void UploadRecorder::append(UploadRecord record, QObject* context, WrittenHandler written)
{
    record.toolVersion = m_toolVersion;
    record.stationName = m_stationName;
    record.applicationVersion = QCoreApplication::applicationVersion();
    if (record.id.isEmpty())
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_queue.append({record, context, std::move(written)});
    writeNext();
}

void UploadRecorder::writeNext()
{
    // One write at a time: a kept line goes before the lines that came after it, and once only.
    if (m_writing || (m_queue.isEmpty() && m_kept.isEmpty()))
        return;
    m_retryKept.stop();
    m_writing = true;
    const QList<Pending> batch = std::exchange(m_queue, {});
    const qsizetype keptBefore = m_kept.size();
    QList<UploadRecord> records = m_kept;
    for (const Pending& pending : batch)
        records.append(pending.record);
    // The log is a value: the worker keeps its own copy, whatever becomes of this object.
    inBackground(
        this, [log = m_log, records] { return log.appendRecords(records); },
        [this, batch, keptBefore](const UploadRecordLog::Appended& result) {
            applyWritten(batch, keptBefore, result);
        });
}

void UploadRecorder::applyWritten(const QList<Pending>& batch, qsizetype keptBefore,
                                  const UploadRecordLog::Appended& result)
{
    m_writing = false;
    const qsizetype keptWritten = std::min(result.written, keptBefore);
    m_kept.remove(0, keptWritten);
    const qsizetype batchWritten = result.written - keptWritten;
    for (qsizetype i = batchWritten; i < batch.size(); ++i)
        m_kept.append(batch.at(i).record);
    if (result.written > 0)
        Q_EMIT linesWritten();
    if (keptWritten > 0)
        Q_EMIT keptLinesWritten(int(keptWritten));
    if (result.mended)
        Q_EMIT mended(*result.mended);

    // Lines of this batch left out, or all of them on disk but not surely flushed to it.
    const bool someLeftOut = batchWritten < batch.size();
    // One sentence more: the first may end without its full stop (a path).
    const QString sentence = result.error && !result.error->endsWith(u'.') ? *result.error + u'.'
                                                                           : result.error.value_or(QString());
    const std::optional<QString> error =
        !result.error ? std::nullopt
        : someLeftOut
            ? std::optional(
                  tr("%1 The line is kept and written again once the record can take it.").arg(sentence))
            : result.error;
    if (error && !batch.isEmpty())
        Q_EMIT failed(*error);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const Pending& pending = batch.at(i);
        if (!pending.context)
            continue;
        Written written;
        if (i >= batchWritten || !someLeftOut)
            written.error = error;
        // Said once, with the first line after it.
        if (i == 0)
            written.mended = result.mended;
        pending.written(written);
    }
    if (!m_queue.isEmpty())
        writeNext();
    else if (!m_kept.isEmpty())
        m_retryKept.start();
}
