#include "boards/FirmwareUpload.h"

#include "boards/LoggedToolRun.h"
#include "boards/PortCheck.h"
#include "boards/UploadCommand.h"
#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "core/WindowState.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolResult.h"
#include "firmware/ImageInspection.h"

#include <QFileInfo>

FirmwareUpload::FirmwareUpload(WindowState& state, ConsoleLog& console, RunLimits limits,
                               std::shared_ptr<const PortSystem> ports)
    : m_state(state)
    , m_console(console)
    , m_limits(limits)
    , m_ports(std::move(ports))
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

    m_record = {QFileInfo(*image).fileName(), 0, {}, board->port, QDateTime::currentDateTime(), 0, {}, {}};
    m_clock.start();
    m_progress = {};
    m_state.setUploadProgress({});
    m_state.setUploadStatus(WindowState::UploadStatus::Running);
    m_state.setIsUploading(true);
    m_console.appendToConsole(tr("\n=== Starting Upload ==="));
    m_console.appendToConsole(tr("Port: ") + board->port);
    m_console.appendToConsole(tr("Firmware: ") + QFileInfo(*image).fileName());
    m_console.appendToConsole(tr("Board: ") + UploadCommand::boardIdentifier.toString());
    m_staging = true;
    m_cancelRequested = false;
    inBackground(
        &m_context,
        [image = *image, port = board->port, ports = m_ports] { return prepare(image, port, *ports); },
        [this, port = board->port](const Prepared& prepared) { startTool(port, prepared); });
}

FirmwareUpload::Prepared FirmwareUpload::prepare(const QString& imagePath, const QString& port,
                                                 const PortSystem& ports)
{
    Prepared prepared;
    const InspectedImage image = ImageInspection::readAndCheck(imagePath);
    prepared.report = image.report;
    if (!image.report.isAccepted()) {
        prepared.failure = tr("The image cannot be uploaded: %1").arg(image.report.refusal);
        return prepared;
    }
    if (const PortCheck::Result portCheck = PortCheck::check(port, ports); !portCheck.isUsable()) {
        prepared.failure = portCheck.message;
        return prepared;
    }
    prepared.staged = StagedImage::of(image.bytes, QFileInfo(imagePath).fileName());
    prepared.failure = prepared.staged.error;
    return prepared;
}

void FirmwareUpload::startTool(const QString& port, const Prepared& prepared)
{
    m_staging = false;
    m_record.sizeBytes = prepared.report.sizeBytes;
    m_record.sha256 = prepared.report.sha256;
    if (m_cancelRequested) {
        reportCancelled();
        return;
    }
    if (!prepared.failure.isEmpty()) {
        handleUploadResult(std::nullopt, prepared.failure);
        return;
    }
    if (!prepared.report.warning.isEmpty())
        m_console.appendToConsole(tr("Warning: ") + prepared.report.warning);
    m_staged = prepared.staged;
    m_run = startLoggedToolRun(UploadCommand::arguments(port, m_staged.path), m_limits, m_console);
    // avrdude's progress bars come on standard error, a few marks at a time.
    QObject::connect(m_run.get(), &ProcessRun::outputReceived, m_run.get(),
                     [this](ProcessRun::Channel channel, const QString& text) {
                         if (channel == ProcessRun::Channel::StandardError && m_progress.feed(text))
                             m_state.setUploadProgress(m_progress.progress());
                     });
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

void FirmwareUpload::finishRecord(const QString& outcome, std::optional<int> exitCode)
{
    m_record.durationMs = m_clock.elapsed();
    m_record.outcome = outcome;
    m_record.exitCode = exitCode;
}

void FirmwareUpload::reportCancelled()
{
    finishRecord(QStringLiteral("Cancelled"));
    m_state.setUploadStatus(WindowState::UploadStatus::Cancelled);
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
        if (outcome.kind != RunOutcome::Kind::FailedToStart)
            m_record.exitCode = outcome.code;
        handleUploadResult(result.output, result.error);
    }
}

void FirmwareUpload::reportTimeout(const RunOutcome& outcome)
{
    finishRecord(QStringLiteral("Timed out"));
    m_state.setUploadStatus(WindowState::UploadStatus::Failed);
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
    finishRecord(error ? QStringLiteral("Failed") : QStringLiteral("Done"), m_record.exitCode);
    m_state.setUploadStatus(error ? WindowState::UploadStatus::Failed : WindowState::UploadStatus::Succeeded);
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
