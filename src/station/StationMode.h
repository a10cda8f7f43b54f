#pragma once

#include "boards/BoardIdentity.h"

#include <QList>

// Which boards station mode flashes: each USB serial board plugged in while it is on, once, and not
// again until it has been unplugged. Boards that were already there when it was switched on, or when the
// watch began, are left alone until they have been unplugged too. It also counts how the uploads it
// started ended since it was switched on. Free of processes and widgets, so it is tested as a table.
class StationMode
{
public:
    bool isOn() const { return m_on; }
    // The boards present now are not flashed until they have been unplugged; the counts start at nothing.
    void switchOn(const QList<BoardIdentity>& present);
    void switchOff();

    // A board that was there when the watch began: treated as present at switching on.
    void notePresent(const BoardIdentity& board);
    // A board was plugged in. True when station mode is on and the board is to be flashed now; it then
    // counts as flashed until it is unplugged.
    bool takeForFlashing(const BoardIdentity& board);
    // A board (usually known by its port alone) was unplugged.
    void unplugged(const BoardIdentity& board);

    // Which switching on the uploads started now belong to; results of an earlier one are not counted.
    int session() const { return m_session; }
    void count(int session, bool done);
    int done() const { return m_done; }
    int failed() const { return m_failed; }

private:
    bool isServed(const BoardIdentity& board) const;

    bool m_on = false;
    QList<BoardIdentity> m_served;
    int m_session = 0;
    int m_done = 0;
    int m_failed = 0;
};
