/*
 * Keeps the list of served boards that decides whether a plugged-in board is flashed:
 * takeForFlashing() adds a board and unplugged() takes it out, both comparing by
 * BoardIdentity::matches().
 */
#include "station/StationMode.h"

#include <algorithm>

void StationMode::switchOn(const QList<BoardIdentity>& present)
{
    m_on = true;
    if (!m_tally.since.isValid())
        m_tally.since = QDateTime::currentDateTime();
    m_served = present;
}

void StationMode::switchOff()
{
    m_on = false;
    m_served.clear();
}

void StationMode::notePresent(const BoardIdentity& board)
{
    if (m_on && !isServed(board))
        m_served.append(board);
}

bool StationMode::takeForFlashing(const BoardIdentity& board)
{
    if (!m_on || isServed(board))
        return false;
    m_served.append(board);
    return true;
}

void StationMode::unplugged(const BoardIdentity& board)
{
    m_served.removeIf([&board](const BoardIdentity& served) { return served.matches(board); });
}

void StationMode::count(int session, bool done, const QString& sha256, const QString& fileName)
{
    if (session == m_session)
        m_tally.count(done, sha256, fileName);
}

void StationMode::resetTally(const QDateTime& now)
{
    // The new number makes count() drop uploads begun before the reset: one started in session 0
    // and ending afterwards no longer equals m_session, now 1.
    ++m_session;
    m_tally = {};
    m_tally.since = now;
}

bool StationMode::isServed(const BoardIdentity& board) const
{
    return std::any_of(m_served.cbegin(), m_served.cend(),
                       [&board](const BoardIdentity& served) { return served.matches(board); });
}
