#include "station/UploadJob.h"

#include "boards/UploadFailureReason.h"

UploadJob::UploadJob(const WatchedBoard& board, const QString& imagePath, const RunLimits& limits,
                     std::shared_ptr<const PortSystem> ports, QObject* parent)
    : QObject(parent)
    , m_board(board)
    , m_imagePath(imagePath)
    , m_console(m_state)
    , m_upload(m_state, m_console, limits, std::move(ports))
{
    m_state.setIsCheckingInstallation(false);
    m_state.setArduinoCliInstalled(true);
    m_state.setSelectedHexFile(imagePath);
    m_state.setDetectedBoards({board.board});
    m_state.setSelectedBoard(board.board);
    for (const auto signal : {&WindowState::uploadProgressChanged, &WindowState::uploadStatusChanged})
        connect(&m_state, signal, this, &UploadJob::changed);
    m_upload.setFinisher([this](const FirmwareUpload::Record& record, std::function<void()> report) {
        m_elapsedAtEnd = m_clock.elapsed();
        // The job has ended once its upload has said so, alerts and all.
        std::function<void()> reportAndEnd = [this, report = std::move(report)] {
            report();
            m_ended = true;
            Q_EMIT changed();
            Q_EMIT finished();
        };
        if (m_finisher)
            m_finisher(record, std::move(reportAndEnd));
        else
            reportAndEnd();
    });
}

void UploadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    m_upload.uploadFirmware();
}

void UploadJob::cancel()
{
    m_upload.cancel();
}

UploadJob::Result UploadJob::result() const
{
    if (!m_started)
        return Result::Waiting;
    if (!m_ended)
        return Result::Running;
    const QString& outcome = m_upload.record().outcome;
    if (outcome == u"Done")
        return Result::Done;
    if (outcome == u"Cancelled")
        return Result::Cancelled;
    if (outcome == u"Timed out")
        return Result::TimedOut;
    return Result::Failed;
}

QString UploadJob::resultText() const
{
    switch (result()) {
    case Result::Waiting:
    case Result::Running:
        return QString();
    case Result::Done:
        return tr("Done");
    case Result::Cancelled:
        return tr("Cancelled");
    case Result::TimedOut:
        return tr("Timed out");
    case Result::Failed:
        break;
    }
    return tr("Failed: %1").arg(UploadFailureReason::shortReason(m_upload.record().error));
}

QString UploadJob::progressText() const
{
    if (!m_started)
        return tr("Waiting");
    return m_state.uploadProgress().text();
}

qint64 UploadJob::elapsedMs() const
{
    if (!m_started)
        return 0;
    return m_elapsedAtEnd >= 0 ? m_elapsedAtEnd : m_clock.elapsed();
}
