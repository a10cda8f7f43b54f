#pragma once

#include <QString>

#include <optional>

class ConsoleLog;
class ToolRunner;
class WindowState;

// Finds the USB serial boards through `arduino-cli board list`.
class BoardDetection
{
public:
    BoardDetection(WindowState& state, ConsoleLog& console, ToolRunner& runner);

    void detectBoards();
    void handleBoardListResult(const std::optional<QString>& output, const std::optional<QString>& error);
    void parseBoardList(const QString& output);

private:
    WindowState& m_state;
    ConsoleLog& m_console;
    ToolRunner& m_runner;
};
