#pragma once

#include "exec/ProcessRun.h"
#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

class ConsoleLog;
class WindowState;

// Uploads the chosen image to the chosen board as a Mega 2560 and classifies the outcome.
class FirmwareUpload
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareUpload)

public:
    FirmwareUpload(WindowState& state, ConsoleLog& console, RunLimits limits);

    void uploadFirmware();
    // Stops a running upload and everything the tool started; no alert follows.
    void cancel();
    void handleUploadResult(const std::optional<QString>& output, const std::optional<QString>& error);

private:
    void startTool(const QString& port, const StagedImage& staged);
    void reportCancelled();
    void handleOutcome(const RunOutcome& outcome);
    void reportTimeout(const RunOutcome& outcome);

    WindowState& m_state;
    ConsoleLog& m_console;
    RunLimits m_limits;
    std::unique_ptr<ProcessRun> m_run;
    // The private copy the tool reads; it goes when the upload ends.
    StagedImage m_staged;
    bool m_staging = false;
    bool m_cancelRequested = false;
    // Continuations of background steps die with the upload.
    QObject m_context;
};
