#pragma once

#include "boards/BoardListReader.h"
#include "exec/ProcessRun.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct ArduinoBoard;
class ConsoleLog;
class WindowState;

// Finds the USB serial boards through `arduino-cli board list`.
class BoardDetection
{
    Q_DECLARE_TR_FUNCTIONS(BoardDetection)

public:
    BoardDetection(WindowState& state, ConsoleLog& console, RunLimits limits);

    // Where the boards a listing found go instead of replacing the window's list, for a window that
    // also follows boards as they are plugged in: the list and the choice then stay as they are while
    // the detection runs, and the receiver merges the listing and decides the choice.
    using ListingReceiver = std::function<void(const QList<ArduinoBoard>& found)>;
    void setListingReceiver(ListingReceiver receiver) { m_listingReceiver = std::move(receiver); }

    void detectBoards();
    // Stops a running detection; the board list stays empty.
    void cancel();
    void handleBoardListResult(const std::optional<QString>& output, const std::optional<QString>& error);
    void parseBoardList(const QString& output);

private:
    void handleOutcome(const RunOutcome& outcome);
    // `boards` were read from the whole output as it streamed; `output` is only what is shown again.
    void reportResult(const std::optional<QString>& output, const std::optional<QString>& error,
                      const QList<ArduinoBoard>& boards);
    void reportBoards(const QList<ArduinoBoard>& boards);

    WindowState& m_state;
    ConsoleLog& m_console;
    RunLimits m_limits;
    ListingReceiver m_listingReceiver;
    std::unique_ptr<ProcessRun> m_run;
    BoardListReader m_reader;
};
