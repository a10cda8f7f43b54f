#include "boards/BoardDetection.h"

#include "boards/BoardListParser.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ToolLocation.h"
#include "exec/ToolRunner.h"

#include <QCoreApplication>

BoardDetection::BoardDetection(WindowState& state, ConsoleLog& console, ToolRunner& runner)
    : m_state(state)
    , m_console(console)
    , m_runner(runner)
{}

void BoardDetection::detectBoards()
{
    // A new detection forgets the previous boards and choice, even if the same board comes back.
    m_state.setIsDetecting(true);
    m_state.setDetectedBoards({});
    m_state.setSelectedBoard(std::nullopt);
    m_console.appendToConsole(QCoreApplication::translate("BoardDetection", "Detecting Arduino boards..."));
    m_runner.runArduinoCli(ToolLocation::arduinoCliPath(), {QStringLiteral("board"), QStringLiteral("list")},
                           [this](std::optional<QString> output, std::optional<QString> error) {
                               handleBoardListResult(output, error);
                           });
}

void BoardDetection::handleBoardListResult(const std::optional<QString>& output,
                                           const std::optional<QString>& error)
{
    m_state.setIsDetecting(false);
    if (error) {
        m_console.appendToConsole(QCoreApplication::translate("BoardDetection", "Error: ") + *error);
        m_state.setErrorMessage(*error);
        m_state.setShowError(true);
        return;
    }
    if (output) {
        m_console.appendToConsole(*output);
        parseBoardList(*output);
    }
}

void BoardDetection::parseBoardList(const QString& output)
{
    const QList<ArduinoBoard> boards = BoardListParser::usbSerialBoards(output);
    m_state.setDetectedBoards(boards);
    if (boards.isEmpty()) {
        m_console.appendToConsole(QCoreApplication::translate(
            "BoardDetection", "No USB serial boards detected. Please check connection."));
        return;
    }
    m_console.appendToConsole(
        QCoreApplication::translate("BoardDetection", "Found %1 USB serial board(s)").arg(boards.size()));
    if (boards.size() == 1)
        m_state.setSelectedBoard(boards.first());
}
