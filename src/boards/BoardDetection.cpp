#include "boards/BoardDetection.h"

BoardDetection::BoardDetection(WindowState& state, ConsoleLog& console, ToolRunner& runner)
    : m_state(state)
    , m_console(console)
    , m_runner(runner)
{
}

// Not built yet.
void BoardDetection::detectBoards() {}
void BoardDetection::handleBoardListResult(const std::optional<QString>&, const std::optional<QString>&) {}
void BoardDetection::parseBoardList(const QString&) {}
