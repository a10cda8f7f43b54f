#pragma once

#include "boards/FirmwareUpload.h"
#include "boards/WatchedBoard.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

class PortSystem;

// One upload among several: one image onto one board, with a state and transcript of its own. It runs
// the same upload as the window's single one, so its transcript reads the same; what that upload would
// raise as an alert stays in the job's own state for whoever gathers them.
class UploadJob : public QObject
{
    Q_OBJECT

public:
    enum class Result
    {
        Waiting, // not started yet
        Running,
        Done,
        Failed,
        Cancelled,
        TimedOut,
    };

    UploadJob(const WatchedBoard& board, const QString& imagePath, const RunLimits& limits,
              std::shared_ptr<const PortSystem> ports, QObject* parent = nullptr);

    // Runs when the upload has ended, before it is reported (see FirmwareUpload::Finisher). Set it
    // before start().
    void setFinisher(FirmwareUpload::Finisher finisher) { m_finisher = std::move(finisher); }

    void start();
    // Stops the upload and everything its tool started; it ends Cancelled.
    void cancel();

    const WatchedBoard& board() const { return m_board; }
    const QString& imagePath() const { return m_imagePath; }
    // The job's own state: its transcript, progress, status and the alerts it would raise.
    const WindowState& state() const { return m_state; }
    const FirmwareUpload::Record& record() const { return m_upload.record(); }

    Result result() const;
    bool isRunning() const { return m_started && !m_ended; }
    // Once it has been reported, in its own transcript and state.
    bool hasEnded() const { return m_ended; }
    // "Done", "Failed: <short reason>", "Cancelled", "Timed out"; empty while it runs.
    QString resultText() const;
    // The phase and percent, as the progress bar words them.
    QString progressText() const;
    // Since the start, and frozen at the end.
    qint64 elapsedMs() const;

Q_SIGNALS:
    // Progress, status or result changed.
    void changed();
    // The upload has ended and been reported.
    void finished();

private:
    WatchedBoard m_board;
    QString m_imagePath;
    WindowState m_state;
    ConsoleLog m_console;
    FirmwareUpload m_upload;
    FirmwareUpload::Finisher m_finisher;
    QElapsedTimer m_clock;
    qint64 m_elapsedAtEnd = -1;
    bool m_started = false;
    bool m_ended = false;
};
