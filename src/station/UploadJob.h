#pragma once

#include "boards/FirmwareUpload.h"
#include "boards/WatchedBoard.h"
#include "bootcheck/BootCheck.h"
#include "bootcheck/BootCheckSettings.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "serial/SerialNumbers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PortSystem;

// One upload of the station: one image onto one board, with its progress, its transcript and one result.
// A job among several has a transcript of its own; the single upload writes into the window's console.
// It tells each step as it takes it: an attempt starts, reaches its phases and ends, then the job ends,
// so whoever follows it (a row, the command line) never has to work out what happened from its state.
class UploadJob : public QObject
{
    Q_OBJECT

public:
    // Where the job writes: a transcript and the log that writes into it.
    struct Console
    {
        ConsoleTranscript& transcript;
        ConsoleLog& log;
    };

    // `console`: the transcript to write into; none, a transcript of its own.
    UploadJob(const WatchedBoard& board, const QString& imagePath, const RunLimits& limits,
              std::shared_ptr<const PortSystem> ports, std::optional<Console> console = std::nullopt,
              QObject* parent = nullptr);

    // Runs when an attempt has ended, before it is reported (see FirmwareUpload::Finisher), so each
    // attempt leaves its own record line. Set it before start().
    void setFinisher(FirmwareUpload::Finisher finisher) { m_finisher = std::move(finisher); }
    // Tries a link failure again up to `retries` more times, 2 s apart; set it before start().
    void setRetries(int retries) { m_retries = std::max(0, retries); }
    void setRetryDelay(std::chrono::milliseconds delay) { m_retryTimer.setInterval(delay); }
    // The text put for {serial} in the boot check's pattern: the number flashed into the board, asked
    // for when the check begins; empty: none.
    using SerialText = std::function<QString()>;
    // After a successful upload the board is checked as `check` says before the job ends (Checking):
    // done only when it passed; a failed check is never flashed again. None: no check. Set it before
    // start().
    void setBootCheck(std::optional<BootCheckSettings> check, SerialText serial = {});
    const std::optional<BootCheckSettings>& bootCheck() const { return m_bootCheckSettings; }
    // The board is being checked.
    bool isChecking() const { return m_bootCheck.isRunning(); }

    // Each board gets its own number from `numbers`, written into its copy of the image; set it before
    // start(). What becomes of the number is settled with `numbers` once the job has finished().
    void setSerialNumbers(SerialNumbers* numbers) { m_serialNumbers = numbers; }
    // Flashes only an image with this SHA-256 (lower-case hex; empty: any); set it before start().
    void setRequiredSha256(const QString& sha256) { m_requiredSha256 = sha256; }

    void start();
    // Stops the upload and everything its tool started; it ends Cancelled.
    void cancel();
    // Its board was pulled out: the upload stops at once and fails, saying so.
    void endBecauseUnplugged();

    const WatchedBoard& board() const { return m_board; }
    // The board was named since its upload began (a detection, or the watch anew).
    void setBoardName(const QString& name);
    const QString& imagePath() const { return m_imagePath; }
    const ConsoleTranscript& transcript() const { return m_console.transcript; }
    const UploadProgress& progress() const
    {
        return m_checkProgress ? *m_checkProgress : m_upload.progress();
    }
    // Complete once the job has ended; with the boot check's outcome when one ran.
    const UploadResult& uploadResult() const
    {
        if (m_stoppedBetweenAttempts)
            return *m_stoppedBetweenAttempts;
        return m_checkedResult ? *m_checkedResult : m_upload.result();
    }
    // The attempt running or last run, from 1; and the most there may be.
    int attempt() const { return m_attempt; }
    int attempts() const { return m_retries + 1; }
    // Between a failed attempt and the next one, or running a retry.
    bool isRetrying() const;
    // Between a failed attempt and the next one only: that attempt has ended and another follows.
    bool isWaitingToRetry() const { return m_retryTimer.isActive(); }

    bool hasStarted() const { return m_started; }
    bool isRunning() const { return m_started && !m_ended; }
    // Once it has been reported in its transcript.
    bool hasEnded() const { return m_ended; }
    // How it ended; none until it has.
    std::optional<UploadOutcome> outcome() const;
    // "Done", "Failed: <short reason>", "Cancelled", "Timed out"; "Retry 1 of 2" while a retry waits or
    // runs; empty while the first attempt runs.
    QString resultText() const;
    // The same with the whole reason ("Failed: <whole reason>", "Timed out: <which limit ran out>"), for
    // where there is room: a tooltip, an alert, the console.
    QString wholeResultText() const;
    // While it runs, the phase and percent as the progress bar words them; once it has ended, the last
    // phase it reached ("Failed while writing, 63 %").
    QString progressText() const;
    // Since the start, and frozen at the end.
    qint64 elapsedMs() const;

    // The serial number reserved for this board, as written into its image; empty when none.
    QString flashedSerial() const;
    // The pool had no number left for this board, so nothing was flashed.
    bool serialPoolEmpty() const;
    // The number this job took, and from which pool; null when it takes none.
    const std::shared_ptr<SerialAssignment>& serialAssignment() const { return m_serial; }
    // Some attempt got as far as writing the board's flash.
    bool writingBegan() const { return m_writingBegan; }

Q_SIGNALS:
    // An attempt began: 1, then 2... as a failure is tried again.
    void attemptStarted(int attempt);
    // The attempt running reached a later phase; each phase once per attempt.
    void phaseChanged(UploadProgress::Phase phase);
    // An attempt ended as `result` says, its record line written; `retrying`: another one follows once
    // the retry delay is over.
    void attemptEnded(int attempt, const UploadResult& result, bool retrying);
    // Progress, status or result changed, for whoever shows them.
    void changed();
    // The job has ended and been reported: after its last attempt, or stopped while it waited to try
    // again (with no attempt of its own to end).
    void finished();
    // This board's serial number was reserved and written into its copy of the image; the tool starts next.
    void serialNumberTaken(const QString& text);

private:
    void settleSerialNumber();
    void startAttempt();
    void followProgress();
    void endAttempt();
    void startBootCheck();
    void endBootCheck(const BootCheckResult& check);
    // The last attempt has ended and been recorded: the job ends.
    void endJob();
    void endBetweenAttempts(UploadOutcome outcome, const QString& error);
    QString retryText() const;

    WatchedBoard m_board;
    QString m_imagePath;
    // Its own transcript, used when it was given none.
    ConsoleTranscript m_ownTranscript;
    std::unique_ptr<ConsoleLog> m_ownLog;
    Console m_console;
    FirmwareUpload m_upload;
    FirmwareUpload::Finisher m_finisher;
    QElapsedTimer m_clock;
    qint64 m_elapsedAtEnd = -1;
    bool m_started = false;
    bool m_ended = false;
    int m_retries = 0;
    QString m_requiredSha256;
    int m_attempt = 0;
    // The phase the attempt running was last told to have reached.
    UploadProgress::Phase m_phase = UploadProgress::Phase::NotStarted;
    bool m_verificationRetried = false;
    bool m_writingBegan = false;
    QPointer<SerialNumbers> m_serialNumbers;
    std::shared_ptr<SerialAssignment> m_serial;
    QTimer m_retryTimer;
    std::optional<BootCheckSettings> m_bootCheckSettings;
    SerialText m_serialText;
    BootCheck m_bootCheck;
    // While and after the check: the Checking phase, and the result the check made of the upload's.
    std::optional<UploadProgress> m_checkProgress;
    std::optional<UploadResult> m_checkedResult;
    // How the job ended when it was cancelled or unplugged while waiting to try again.
    std::optional<UploadResult> m_stoppedBetweenAttempts;
};
