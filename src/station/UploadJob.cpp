#include "station/UploadJob.h"

#include "boards/UploadFailureReason.h"
#include "boards/UploadRetry.h"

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
    connect(&m_upload, &FirmwareUpload::progressChanged, this, &UploadJob::followProgress);
    m_upload.setFinisher([this](const UploadResult& result, std::function<void()> report) {
        if (m_finisher)
            m_finisher(result, std::move(report));
        else
            report();
    });
    connect(&m_upload, &FirmwareUpload::finished, this, &UploadJob::endAttempt);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(std::chrono::seconds(2));
    connect(&m_retryTimer, &QTimer::timeout, this, &UploadJob::startAttempt);
}

void UploadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    startAttempt();
}

void UploadJob::startAttempt()
{
    ++m_attempt;
    m_phase = UploadProgress::Phase::NotStarted;
    // A job that may be tried again says which attempt each part of its transcript belongs to.
    if (m_retries > 0)
        m_console.log.appendToConsole(tr("\n=== Attempt %1 of %2 ===").arg(m_attempt).arg(attempts()));
    // Told before the upload writes its first line, as its start is.
    Q_EMIT attemptStarted(m_attempt);
    // A retry flashes what the first attempt read: a file rewritten meanwhile waits to be accepted.
    m_upload.start({m_imagePath, m_board.board.port, m_upload.readImage(), m_requiredSha256});
    Q_EMIT changed();
}

void UploadJob::followProgress()
{
    // avrdude's phases only move on within an attempt, so a phase differing from the last is a later one.
    if (const UploadProgress::Phase phase = m_upload.progress().phase; phase != m_phase) {
        m_phase = phase;
        Q_EMIT phaseChanged(phase);
    }
    Q_EMIT changed();
}

void UploadJob::endAttempt()
{
    const UploadResult& result = m_upload.result();
    const UploadRetry::Kind kind = UploadRetry::kindOf(result);
    const bool triesLeft =
        m_attempt < attempts() && (kind == UploadRetry::Kind::Link ||
                                   (kind == UploadRetry::Kind::Verification && !m_verificationRetried));
    if (triesLeft) {
        m_verificationRetried = m_verificationRetried || kind == UploadRetry::Kind::Verification;
        m_console.log.appendToConsole(tr("%1 in %2 s: %3")
                                          .arg(tr("Retry %1 of %2").arg(m_attempt).arg(m_retries))
                                          .arg(m_retryTimer.intervalAsDuration().count() / 1000.0)
                                          .arg(UploadFailureReason::wholeReason(result.error)));
        m_retryTimer.start();
        Q_EMIT attemptEnded(m_attempt, result, true);
        Q_EMIT changed();
        return;
    }
    // The job has ended once its upload has said so in the transcript.
    m_upload.releaseReadImage();
    m_elapsedAtEnd = m_clock.elapsed();
    m_ended = true;
    Q_EMIT attemptEnded(m_attempt, result, false);
    Q_EMIT changed();
    Q_EMIT finished();
}

void UploadJob::endBetweenAttempts(UploadOutcome outcome, const QString& error)
{
    m_retryTimer.stop();
    UploadResult ended = m_upload.result();
    ended.outcome = outcome;
    ended.error = error;
    ended.exitCode.reset();
    m_stoppedBetweenAttempts = ended;
    m_upload.releaseReadImage();
    if (outcome == UploadOutcome::Cancelled) {
        m_console.log.appendToConsole(tr("\n=== Upload Cancelled ==="));
    } else {
        m_console.log.appendToConsole(tr("\n=== Upload Failed ==="));
        m_console.log.appendToConsole(tr("Error: ") + error);
    }
    m_elapsedAtEnd = m_clock.elapsed();
    m_ended = true;
    Q_EMIT changed();
    Q_EMIT finished();
}

void UploadJob::setBoardName(const QString& name)
{
    if (name == m_board.board.name)
        return;
    m_board.board.name = name;
    Q_EMIT changed();
}

void UploadJob::cancel()
{
    if (m_retryTimer.isActive())
        endBetweenAttempts(UploadOutcome::Cancelled, QString());
    else
        m_upload.cancel();
}

void UploadJob::endBecauseUnplugged()
{
    if (m_retryTimer.isActive())
        endBetweenAttempts(UploadOutcome::Failed, FirmwareUpload::unpluggedReason());
    else
        m_upload.endBecauseUnplugged();
}

bool UploadJob::isRetrying() const
{
    return isRunning() && (m_attempt > 1 || m_retryTimer.isActive());
}

QString UploadJob::retryText() const
{
    return tr("Retry %1 of %2").arg(m_attempt - (m_retryTimer.isActive() ? 0 : 1)).arg(m_retries);
}

std::optional<UploadOutcome> UploadJob::outcome() const
{
    return m_ended ? std::optional(uploadResult().outcome) : std::nullopt;
}

QString UploadJob::resultText() const
{
    const std::optional<UploadOutcome> ended = outcome();
    if (!ended)
        return isRetrying() ? retryText() : QString();
    switch (*ended) {
    case UploadOutcome::Done:
        return tr("Done");
    case UploadOutcome::Cancelled:
        return tr("Cancelled");
    case UploadOutcome::TimedOut:
        return tr("Timed out");
    case UploadOutcome::Failed:
        break;
    }
    return tr("Failed: %1").arg(UploadFailureReason::shortReason(uploadResult().error));
}

QString UploadJob::wholeResultText() const
{
    if (outcome() == UploadOutcome::TimedOut)
        return uploadResult().error.isEmpty() ? tr("Timed out")
                                              : tr("Timed out: %1").arg(uploadResult().error);
    if (outcome() == UploadOutcome::Failed)
        return tr("Failed: %1").arg(UploadFailureReason::wholeReason(uploadResult().error));
    return resultText();
}

QString UploadJob::progressText() const
{
    if (!m_started)
        return tr("Waiting");
    if (const std::optional<UploadOutcome> ended = outcome())
        return m_upload.progress().endedText(*ended);
    return m_retryTimer.isActive() ? retryText() : m_upload.progress().text();
}

qint64 UploadJob::elapsedMs() const
{
    if (!m_started)
        return 0;
    return m_elapsedAtEnd >= 0 ? m_elapsedAtEnd : m_clock.elapsed();
}
