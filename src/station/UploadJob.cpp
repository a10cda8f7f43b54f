#include "station/UploadJob.h"

#include "boards/UploadFailureReason.h"

namespace {

UploadJob::Console consoleOf(std::optional<UploadJob::Console> given, ConsoleTranscript& own,
                             std::unique_ptr<ConsoleLog>& ownLog)
{
    if (given)
        return *given;
    ownLog = std::make_unique<ConsoleLog>(own);
    return {own, *ownLog};
}

} // namespace

UploadJob::UploadJob(const WatchedBoard& board, const QString& imagePath, const RunLimits& limits,
                     std::shared_ptr<const PortSystem> ports, std::optional<Console> console, QObject* parent)
    : QObject(parent)
    , m_board(board)
    , m_imagePath(imagePath)
    , m_console(consoleOf(console, m_ownTranscript, m_ownLog))
    , m_upload(m_console.log, limits, std::move(ports))
{
    connect(&m_upload, &FirmwareUpload::progressChanged, this, &UploadJob::changed);
    m_upload.setFinisher([this](const UploadResult& result, std::function<void()> report) {
        m_elapsedAtEnd = m_clock.elapsed();
        if (m_finisher)
            m_finisher(result, std::move(report));
        else
            report();
    });
    // The job has ended once its upload has said so in the transcript.
    connect(&m_upload, &FirmwareUpload::finished, this, [this] {
        m_ended = true;
        Q_EMIT changed();
        Q_EMIT finished();
    });
}

void UploadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    m_upload.start({m_imagePath, m_board.board.port});
    Q_EMIT changed();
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
    switch (m_upload.result().outcome) {
    case UploadOutcome::Done:
        return Result::Done;
    case UploadOutcome::Cancelled:
        return Result::Cancelled;
    case UploadOutcome::TimedOut:
        return Result::TimedOut;
    case UploadOutcome::Failed:
        break;
    }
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
    return tr("Failed: %1").arg(UploadFailureReason::shortReason(m_upload.result().error));
}

QString UploadJob::wholeResultText() const
{
    switch (result()) {
    case Result::TimedOut:
        return m_upload.result().error.isEmpty() ? tr("Timed out")
                                                 : tr("Timed out: %1").arg(m_upload.result().error);
    case Result::Failed:
        return tr("Failed: %1").arg(UploadFailureReason::wholeReason(m_upload.result().error));
    default:
        return resultText();
    }
}

QString UploadJob::progressText() const
{
    using Ending = UploadProgress::Ending;
    switch (result()) {
    case Result::Waiting:
        return tr("Waiting");
    case Result::Running:
        return m_upload.progress().text();
    case Result::Done:
        return m_upload.progress().endedText(Ending::Done);
    case Result::Failed:
        return m_upload.progress().endedText(Ending::Failed);
    case Result::Cancelled:
        return m_upload.progress().endedText(Ending::Cancelled);
    case Result::TimedOut:
        return m_upload.progress().endedText(Ending::TimedOut);
    }
    return QString();
}

qint64 UploadJob::elapsedMs() const
{
    if (!m_started)
        return 0;
    return m_elapsedAtEnd >= 0 ? m_elapsedAtEnd : m_clock.elapsed();
}
