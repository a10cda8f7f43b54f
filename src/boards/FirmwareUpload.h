#pragma once

#include "boards/UploadProgressParser.h"
#include "exec/ProcessRun.h"
#include "firmware/HexImageCheck.h"
#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>

class ConsoleLog;
class PortSystem;
class WindowState;

// Uploads the chosen image to the chosen board as a Mega 2560 and classifies the outcome. Before
// the tool runs, the image is read once and checked, and the port is checked without opening it:
// a bad image or an unusable port never gets as far as resetting the board.
class FirmwareUpload
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpload)

public:
    // `ports` answers the port check; shared, because the check runs on a worker that may outlive the upload.
    FirmwareUpload(WindowState& state, ConsoleLog& console, RunLimits limits,
                   std::shared_ptr<const PortSystem> ports);

    // What is known of one upload, for the upload record.
    struct Record
    {
        QString imageFileName;
        qint64 sizeBytes = 0;
        QString sha256;
        QString port;
        QDateTime startedAt;
        qint64 durationMs = 0;
        QString outcome; // "Done", "Failed", "Cancelled", "Timed out"
        std::optional<int> exitCode;
    };
    // The record of the current or last upload.
    const Record& record() const { return m_record; }

    void uploadFirmware();
    // Stops a running upload and everything the tool started; no alert follows.
    void cancel();
    void handleUploadResult(const std::optional<QString>& output, const std::optional<QString>& error);

private:
    struct Prepared
    {
        StagedImage staged;
        HexImageReport report;
        // Why the tool must not run: a refused image or an unusable port.
        QString failure;
    };
    static Prepared prepare(const QString& imagePath, const QString& port, const PortSystem& ports);
    void startTool(const QString& port, const Prepared& prepared);
    void finishRecord(const QString& outcome, std::optional<int> exitCode = std::nullopt);
    void reportCancelled();
    void handleOutcome(const RunOutcome& outcome);
    void reportTimeout(const RunOutcome& outcome);

    WindowState& m_state;
    ConsoleLog& m_console;
    RunLimits m_limits;
    std::shared_ptr<const PortSystem> m_ports;
    std::unique_ptr<ProcessRun> m_run;
    UploadProgressParser m_progress;
    Record m_record;
    QElapsedTimer m_clock;
    // The private copy the tool reads; it goes when the upload ends.
    StagedImage m_staged;
    bool m_staging = false;
    bool m_cancelRequested = false;
    // Continuations of background steps die with the upload.
    QObject m_context;
};
