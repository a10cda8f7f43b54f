/*
 * Works out the ticked board ids again at each event: the first listing, a change of the list, a
 * detection, the operator's ticks, the end of a batch. m_automatic holds the part of m_ticked that
 * was ticked without the operator, so that those ticks can be taken back. m_settled goes from
 * false to true and stays there; m_remembered matters until then. Boards are told apart by id
 * within a list, and by identity across launches and batches.
 */
#include "station/BoardChoice.h"

#include <algorithm>

BoardChoice::BoardChoice(QList<BoardIdentity> remembered)
    : m_remembered(std::move(remembered))
{}

void BoardChoice::tickAutomatically(const WatchedBoard& board)
{
    m_ticked = {board.board.id};
    m_automatic = m_ticked;
}

// Walks the present boards rather than the ticked ids, which drops boards that are gone, removes
// duplicates and restores list order: with A, B, C present, the ticks C, A, C become A, C.
void BoardChoice::keepPresent(const QList<WatchedBoard>& present)
{
    QList<QUuid> kept;
    for (const WatchedBoard& board : present) {
        if (m_ticked.contains(board.board.id) && !kept.contains(board.board.id))
            kept.append(board.board.id);
    }
    m_ticked = kept;
    m_automatic.removeIf([this](const QUuid& id) { return !m_ticked.contains(id); });
}

void BoardChoice::firstListingSettled(const QList<WatchedBoard>& present)
{
    // A detection or the operator's ticks settle the choice too, so a listing that settles after
    // them does not override it.
    if (m_settled)
        return;
    m_settled = true;
    for (const WatchedBoard& board : present) {
        const bool remembered =
            std::any_of(m_remembered.cbegin(), m_remembered.cend(),
                        [&board](const BoardIdentity& identity) { return identity.matches(board.identity); });
        if (remembered && !m_ticked.contains(board.board.id))
            m_ticked.append(board.board.id);
    }
    m_remembered.clear();
    if (m_ticked.isEmpty() && present.size() == 1)
        tickAutomatically(present.first());
}

void BoardChoice::boardsChanged(const QList<WatchedBoard>& present, const QList<WatchedBoard>& plugged)
{
    keepPresent(present);
    if (!m_settled)
        return;
    if (present.size() > 1) {
        // A second board makes a choice made for the operator a guess.
        m_ticked.removeIf([this](const QUuid& id) { return m_automatic.contains(id); });
        m_automatic.clear();
        return;
    }
    // Needs a newly plugged board: when one of two boards is pulled out, the one left is not
    // ticked by itself.
    if (present.size() == 1 && m_ticked.isEmpty() && !plugged.isEmpty())
        tickAutomatically(present.first());
}

void BoardChoice::detectionStarted()
{
    m_settled = true;
    m_remembered.clear();
    m_ticked.clear();
    m_automatic.clear();
}

void BoardChoice::detected(const QList<ArduinoBoard>& found, const QList<WatchedBoard>& present)
{
    detectionStarted();
    if (found.size() != 1 || present.size() != 1)
        return;
    if (present.first().board.port == found.first().port)
        tickAutomatically(present.first());
}

void BoardChoice::operatorTicked(const QList<QUuid>& ids, const QList<WatchedBoard>& present)
{
    m_settled = true;
    m_remembered.clear();
    m_ticked = ids;
    m_automatic.clear();
    // Drops ids whose boards have gone since the operator saw them.
    keepPresent(present);
}

void BoardChoice::batchEnded(const QList<BoardIdentity>& flashed, const QList<BoardIdentity>& notFlashed,
                             const QList<WatchedBoard>& present)
{
    const auto among = [](const QList<BoardIdentity>& identities, const WatchedBoard& board) {
        return std::any_of(identities.cbegin(), identities.cend(), [&board](const BoardIdentity& identity) {
            return identity.matches(board.identity);
        });
    };
    QList<QUuid> ticked;
    // A board in neither list keeps its tick: with A and C ticked, A flashed and B not, B and C
    // end up ticked.
    for (const WatchedBoard& board : present) {
        const bool wanted =
            among(notFlashed, board) || (m_ticked.contains(board.board.id) && !among(flashed, board));
        if (wanted && !ticked.contains(board.board.id))
            ticked.append(board.board.id);
    }
    // The choice is the operator's own now: a second board plugged in leaves it alone.
    m_settled = true;
    m_remembered.clear();
    m_ticked = ticked;
    m_automatic.clear();
}

QList<BoardIdentity> BoardChoice::toRemember(const QList<WatchedBoard>& present) const
{
    // The remembered boards are handed back unchanged, so saving before the choice has settled
    // does not lose them.
    if (!m_settled)
        return m_remembered;
    QList<BoardIdentity> boards;
    for (const WatchedBoard& board : present) {
        if (m_ticked.contains(board.board.id))
            boards.append(board.identity);
    }
    return boards;
}
