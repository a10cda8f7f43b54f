#pragma once

#include <QString>

#include <optional>

class ConsoleLog;
class ToolRunner;
class WindowState;

// Uploads the chosen image to the chosen board as a Mega 2560 and classifies the outcome.
class FirmwareUpload
{
public:
    FirmwareUpload(WindowState& state, ConsoleLog& console, ToolRunner& runner);

    void uploadFirmware();
    void handleUploadResult(const std::optional<QString>& output, const std::optional<QString>& error);

private:
    WindowState& m_state;
    ConsoleLog& m_console;
    ToolRunner& m_runner;
};
