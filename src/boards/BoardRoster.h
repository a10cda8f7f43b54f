#pragma once

#include "boards/WatchedBoard.h"
#include "core/ArduinoBoard.h"

#include <QList>
#include <QUuid>
#include <optional>

// The boards the window lists, gathered from two sources: the one-off listings of "Detect Boards" and
// the events of the long-lived watch. Free of processes, so sequences of both can be tested as tables.
//
// A board keeps its id for as long as it is listed, whichever source describes it next, so a chosen
// board stays chosen. The watch is live and wins: a listing never drops a board the watch reports
// present, and a board the watch reports removed goes whoever listed it. A listing replaces what earlier
// listings found; what the watch found before it ended counts as listed from then on. A board's name
// follows whoever names it last, but a source that cannot name it ("Unknown": the watch started before
// the AVR core was installed, say) never takes away a name another gave it.
class BoardRoster
{
public:
    // Whether `name` names a board, rather than saying it is not known.
    static bool isNamed(const QString& name);
    // The board name in a listing's description of a port ("serial Serial Port (USB) Arduino Mega or Mega
    // 2560 arduino:avr:mega arduino:avr"): what stands between the port's type and the board's FQBN and
    // core; empty when the listing names no board.
    static QString boardNameInListing(const QString& description);

    // Takes a listing of `board list`: the boards present now, known by their port only.
    // Returns whether the list changed.
    bool applyListing(const QList<ArduinoBoard>& found);
    // The watch saw `board` plugged in (or described it anew). Returns whether the list changed.
    bool applyAdded(const WatchedBoard& board);
    // The watch saw the port of `board` go. Returns whether the list changed.
    bool applyRemoved(const WatchedBoard& board);
    // The watch ended: nothing it reported is followed any more.
    void watchEnded();

    QList<ArduinoBoard> boards() const;
    const QList<WatchedBoard>& watchedBoards() const { return m_boards; }
    std::optional<WatchedBoard> board(const QUuid& id) const;
    std::optional<WatchedBoard> board(const BoardIdentity& identity) const;

private:
    QList<WatchedBoard> m_boards;
    // Parallel to m_boards: whether the live watch reported that board.
    QList<bool> m_followed;
};
