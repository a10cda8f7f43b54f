#include "boards/FirmwareUpload.h"

#include "boards/LoggedToolRun.h"
#include "boards/UploadCommand.h"
#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "core/WindowState.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolResult.h"

#include <QFileInfo>

FirmwareUpload::FirmwareUpload(WindowState& state, ConsoleLog& console, RunLimits limits)
    : m_state(state)
    , m_console(console)
    , m_limits(limits)
{}

void FirmwareUpload::uploadFirmware()
{
    // The selections are read once here: changing them while the tool runs does not affect this upload.
    const std::optional<QString> image = m_state.selectedHexFile();
    if (!image)
        return;
    const std::optional<ArduinoBoard> board = m_state.selectedBoard();
    if (!board)
        return;

    m_state.setIsUploading(true);
    m_console.appendToConsole(tr("\n=== Starting Upload ==="));
    m_console.appendToConsole(tr("Port: ") + board->port);
    m_console.appendToConsole(tr("Firmware: ") + QFileInfo(*image).fileName());
    m_console.appendToConsole(tr("Board: ") + UploadCommand::boardIdentifier.toString());
    m_staging = true;
    m_cancelRequested = false;
    inBackground(
        &m_context, [image = *image] { return StagedImage::of(image); },
        [this, port = board->port](const StagedImage& staged) { startTool(port, staged); });
}

void FirmwareUpload::startTool(const QString& port, const StagedImage& staged)
{
    m_staging = false;
    if (m_cancelRequested) {
        reportCancelled();
        return;
    }
    if (!staged.error.isEmpty()) {
        handleUploadResult(std::nullopt, staged.error);
        return;
    }
    m_staged = staged;
    m_run = startLoggedToolRun(UploadCommand::arguments(port, staged.path), m_limits, m_console);
    QObject::connect(m_run.get(), &ProcessRun::finished, m_run.get(),
                     [this](const RunOutcome& outcome) { handleOutcome(outcome); });
}

void FirmwareUpload::cancel()
{
    if (m_run)
        m_run->cancel();
    else if (m_staging)
        m_cancelRequested = true;
}

void FirmwareUpload::reportCancelled()
{
    m_state.setIsUploading(false);
    m_console.appendToConsole(tr("\n=== Upload Cancelled ==="));
}

void FirmwareUpload::handleOutcome(const RunOutcome& outcome)
{
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    m_staged = {};
    switch (outcome.kind) {
    case RunOutcome::Kind::Cancelled:
        reportCancelled();
        return;
    case RunOutcome::Kind::TimedOut:
        reportTimeout(outcome);
        return;
    default:
        const ToolResult result = ToolResult::of(*run, outcome);
        handleUploadResult(result.output, result.error);
    }
}

void FirmwareUpload::reportTimeout(const RunOutcome& outcome)
{
    m_state.setIsUploading(false);
    m_console.appendToConsole(tr("\n=== Upload Timed Out ==="));
    m_console.appendToConsole(
        tr("arduino-cli %1, so the upload was stopped.").arg(timeLimitText(outcome, m_limits)));
    m_state.setErrorMessage(tr(
        "The board did not answer, so the upload was stopped.\n\n"
        "Check that the chosen port is the board's, that the USB cable is plugged in firmly and carries "
        "data, "
        "and that the board is an Arduino Mega 2560. Then press the board's reset button and upload again."));
    m_state.setShowError(true);
}

void FirmwareUpload::handleUploadResult(const std::optional<QString>& output,
                                        const std::optional<QString>& error)
{
    m_state.setIsUploading(false);
    if (output)
        m_console.appendToConsole(*output);
    if (!error) {
        m_console.appendToConsole(tr("\n=== Upload Complete ==="));
        return;
    }
    m_console.appendToConsole(tr("\n=== Upload Failed ==="));
    m_console.appendToConsole(tr("Error: ") + *error);

    switch (UploadCommand::classify(*error)) {
    case UploadCommand::Failure::CoreMissing:
        m_state.setShowCoreInstallAlert(true);
        break;
    case UploadCommand::Failure::ArchitectureMismatch:
        m_state.setShowArchitectureError(true);
        break;
    case UploadCommand::Failure::Other:
        m_state.setErrorMessage(tr("Upload failed: ") + *error);
        m_state.setShowError(true);
        break;
    }
}
