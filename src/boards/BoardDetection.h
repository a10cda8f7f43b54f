#pragma once

#include "exec/ProcessRun.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

class ConsoleLog;
class WindowState;

// Finds the USB serial boards through `arduino-cli board list`.
class BoardDetection
{
    Q_DECLARE_TR_FUNCTIONS(BoardDetection)

public:
    BoardDetection(WindowState& state, ConsoleLog& console, RunLimits limits);

    void detectBoards();
    // Stops a running detection; the board list stays empty.
    void cancel();
    void handleBoardListResult(const std::optional<QString>& output, const std::optional<QString>& error);
    void parseBoardList(const QString& output);

private:
    void handleOutcome(const RunOutcome& outcome);

    WindowState& m_state;
    ConsoleLog& m_console;
    RunLimits m_limits;
    std::unique_ptr<ProcessRun> m_run;
};
