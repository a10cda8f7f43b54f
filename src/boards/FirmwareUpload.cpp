#include "boards/FirmwareUpload.h"

FirmwareUpload::FirmwareUpload(WindowState& state, ConsoleLog& console, ToolRunner& runner)
    : m_state(state)
    , m_console(console)
    , m_runner(runner)
{
}

// Not built yet.
void FirmwareUpload::uploadFirmware() {}
void FirmwareUpload::handleUploadResult(const std::optional<QString>&, const std::optional<QString>&) {}
