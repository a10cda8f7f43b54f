#pragma once

#include "boards/BoardWatchEvent.h"
#include "boards/WatchedBoard.h"

#include <QList>
#include <QUuid>

// The USB serial boards present, as told by one watch's events. Free of processes, so event sequences
// can be tested as tables.
//
// A board's id comes from its identity (the same port and serial number always give the same id), so
// a chosen board stays chosen across events, and comes back with the same id when the watch restarts.
class WatchedBoardList
{
public:
    // What one event did to the list, in the order it happened: removals first.
    struct Change
    {
        QList<WatchedBoard> removed;
        QList<WatchedBoard> added;
        // Also true when a board still present was described anew (another name, VID, ...).
        bool listChanged = false;
    };

    // An addition of a USB serial port lists it, or refreshes the board already listed there (keeping
    // its id); a board of another serial number on that port is gone, the remove having been missed. A
    // removal takes away the boards its identity matches (a removal usually names only the port).
    // Ports that are not USB serial ports are never listed.
    Change apply(const BoardWatchEvent& event);
    void clear() { m_boards.clear(); }

    const QList<WatchedBoard>& boards() const { return m_boards; }

    // The board an addition describes, with the id of its identity.
    static WatchedBoard boardFor(const BoardWatchEvent& event);
    static QUuid idFor(const BoardIdentity& identity);
    // The name of a board the watch could not match to a board ("Unknown"; the tool's core may be missing).
    static QString unknownName();

private:
    Change add(const BoardWatchEvent& event);
    Change remove(const BoardIdentity& identity);

    QList<WatchedBoard> m_boards;
};
