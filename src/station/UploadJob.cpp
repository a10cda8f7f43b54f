#include "station/UploadJob.h"

#include "boards/UploadFailureReason.h"
#include "boards/UploadRetry.h"

namespace {

// Picks the console while the constructor's initialisers run. It takes references to
// m_ownTranscript and m_ownLog, so both must stay declared before m_console. A console that was
// passed in is only borrowed and has to outlive the job.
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
    , m_upload(m_console.log, limits, ports)
    , m_bootCheck(m_console.log, ports)
{
    connect(&m_upload, &FirmwareUpload::progressChanged, this, &UploadJob::followProgress);
    m_upload.setFinisher([this](const UploadResult& result, std::function<void()> report) {
        // A flash that is to be checked is recorded once the check has ended, as one line.
        if (m_bootCheckSettings && result.outcome == UploadOutcome::Done)
            report();
        else if (m_finisher)
            m_finisher(result, std::move(report));
        else
            report();
    });
    connect(&m_upload, &FirmwareUpload::finished, this, &UploadJob::endAttempt);
    connect(&m_upload, &FirmwareUpload::imagePatched, this, [this] {
        Q_EMIT serialNumberTaken(m_upload.result().flashedSerial);
        Q_EMIT changed();
    });
    // Settled once the job has ended in every respect (a check after the upload included).
    connect(this, &UploadJob::finished, this, &UploadJob::settleSerialNumber);
    connect(&m_bootCheck, &BootCheck::finished, this, &UploadJob::endBootCheck);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(std::chrono::seconds(2));
    connect(&m_retryTimer, &QTimer::timeout, this, &UploadJob::startAttempt);
}

void UploadJob::setBootCheck(std::optional<BootCheckSettings> check, SerialText serial)
{
    m_bootCheckSettings = std::move(check);
    m_serialText = std::move(serial);
    m_upload.setKeepsPortLockAfterSuccess(m_bootCheckSettings.has_value());
}

void UploadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    if (m_serialNumbers)
        m_serial = m_serialNumbers->assign();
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
    ImagePatcher patch;
    if (m_serial)
        patch = [serial = m_serial](const QByteArray& bytes) { return serial->patch(bytes); };
    m_upload.start({m_imagePath, m_board.board.port, m_upload.readImage(), std::move(patch), m_requiredSha256});
    Q_EMIT changed();
}

void UploadJob::followProgress()
{
    // avrdude's phases only move on within an attempt, so a phase differing from the last is a later one.
    if (const UploadProgress::Phase phase = m_upload.progress().phase; phase != m_phase) {
        m_phase = phase;
        if (phase >= UploadProgress::Phase::Writing)
            m_writingBegan = true;
        Q_EMIT phaseChanged(phase);
    }
    Q_EMIT changed();
}

void UploadJob::endAttempt()
{
    const UploadResult& result = m_upload.result();
    if (result.progress.phase >= UploadProgress::Phase::Writing)
        m_writingBegan = true;
    if (m_bootCheckSettings && result.outcome == UploadOutcome::Done) {
        startBootCheck();
        return;
    }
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
    endJob();
}

void UploadJob::startBootCheck()
{
    // Nothing is flashed again from here: a board that does not answer is not a link failure.
    m_upload.releaseReadImage();
    m_checkProgress = UploadProgress{UploadProgress::Phase::Checking, 0, UploadProgress::State::Running};
    m_phase = UploadProgress::Phase::Checking;
    Q_EMIT phaseChanged(m_phase);
    m_bootCheck.start(m_board.board.port, *m_bootCheckSettings, m_serialText ? m_serialText() : QString(),
                      m_upload.takePortLock());
    Q_EMIT changed();
}

void UploadJob::endBootCheck(const BootCheckResult& check)
{
    UploadResult ended = m_upload.result();
    ended.durationMs += check.durationMs;
    switch (check.outcome) {
    case BootCheckResult::Outcome::Passed:
        ended.bootCheckPassed = true;
        ended.bootCheckLine = check.matchedLine;
        break;
    case BootCheckResult::Outcome::Cancelled:
        ended.outcome = UploadOutcome::Cancelled;
        break;
    default:
        ended.outcome = UploadOutcome::Failed;
        ended.error = check.failureReason();
        ended.bootCheckPassed = false;
        break;
    }
    m_checkProgress->percent = 100;
    m_checkProgress->state =
        check.passed() ? UploadProgress::State::Completed : UploadProgress::State::Failed;
    m_checkedResult = ended;
    if (m_finisher)
        m_finisher(ended, [this] { endJob(); });
    else
        endJob();
}

void UploadJob::endJob()
{
    m_upload.releaseReadImage();
    m_elapsedAtEnd = m_clock.elapsed();
    m_ended = true;
    Q_EMIT attemptEnded(m_attempt, uploadResult(), false);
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
    if (m_bootCheck.isRunning())
        m_bootCheck.cancel();
    else if (m_retryTimer.isActive())
        endBetweenAttempts(UploadOutcome::Cancelled, QString());
    else
        m_upload.cancel();
}

void UploadJob::endBecauseUnplugged()
{
    if (m_bootCheck.isRunning())
        m_bootCheck.endBecauseUnplugged();
    else if (m_retryTimer.isActive())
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
    // While the timer waits, m_attempt is still the failed attempt; once the retry runs it has
    // been raised. Both give the same number for the first retry: 1 - 0 while waiting, 2 - 1 while
    // running.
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
        return progress().endedText(*ended);
    return m_retryTimer.isActive() ? retryText() : progress().text();
}

qint64 UploadJob::elapsedMs() const
{
    if (!m_started)
        return 0;
    // -1 marks a job that has not ended, so an end time of 0 ms is still kept as final.
    return m_elapsedAtEnd >= 0 ? m_elapsedAtEnd : m_clock.elapsed();
}

QString UploadJob::flashedSerial() const
{
    return m_serial ? m_serial->text() : QString();
}

bool UploadJob::serialPoolEmpty() const
{
    return m_serial && m_serial->poolEmpty();
}

void UploadJob::settleSerialNumber()
{
    const std::optional<UploadOutcome> ended = outcome();
    if (!m_serial || !ended)
        return;
    // Whoever handed the number out is gone (the program ends): it stays reserved, and so void next time.
    if (m_serialNumbers)
        m_serialNumbers->settle(m_serial, SerialAssignment::settlementFor(*ended, m_writingBegan));
}
