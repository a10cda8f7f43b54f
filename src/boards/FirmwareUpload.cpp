#include "boards/FirmwareUpload.h"

#include "boards/UploadCommand.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ToolLocation.h"
#include "exec/ToolRunner.h"

#include <QCoreApplication>
#include <QFileInfo>

FirmwareUpload::FirmwareUpload(WindowState& state, ConsoleLog& console, ToolRunner& runner)
    : m_state(state)
    , m_console(console)
    , m_runner(runner)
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
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "\n=== Starting Upload ==="));
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "Port: ") + board->port);
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "Firmware: ") +
                              QFileInfo(*image).fileName());
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "Board: ") +
                              UploadCommand::boardIdentifier.toString());
    m_runner.runArduinoCli(ToolLocation::arduinoCliPath(), UploadCommand::arguments(board->port, *image),
                           [this](std::optional<QString> output, std::optional<QString> error) {
                               handleUploadResult(output, error);
                           });
}

void FirmwareUpload::handleUploadResult(const std::optional<QString>& output,
                                        const std::optional<QString>& error)
{
    m_state.setIsUploading(false);
    if (output)
        m_console.appendToConsole(*output);
    if (!error) {
        m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "\n=== Upload Complete ==="));
        return;
    }
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "\n=== Upload Failed ==="));
    m_console.appendToConsole(QCoreApplication::translate("FirmwareUpload", "Error: ") + *error);

    switch (UploadCommand::classify(*error)) {
    case UploadCommand::Failure::CoreMissing:
        m_state.setShowCoreInstallAlert(true);
        break;
    case UploadCommand::Failure::ArchitectureMismatch:
        m_state.setShowArchitectureError(true);
        break;
    case UploadCommand::Failure::Other:
        m_state.setErrorMessage(QCoreApplication::translate("FirmwareUpload", "Upload failed: ") + *error);
        m_state.setShowError(true);
        break;
    }
}
