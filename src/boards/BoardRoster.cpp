/*
 * Merges port listings and watch events into one list of boards, and picks the board name out of a
 * listing row's description. Two lists hold the state, and an index means the same board in both,
 * so each append or removal is done on both. A listing builds new lists and swaps them in, while
 * an addition or a removal edits them in place. The apply methods return whether the boards differ
 * afterwards; a changed followed flag alone does not count.
 */
#include "boards/BoardRoster.h"

#include "boards/WatchedBoardList.h"

#include <QRegularExpression>
#include <algorithm>

bool BoardRoster::isNamed(const QString& name)
{
    return !name.trimmed().isEmpty() && name != WatchedBoardList::unknownName() && name != u"Unknown";
}

// For "serial Serial Port (USB) Arduino Uno arduino:avr:uno arduino:avr" the first word goes, then
// the three type words, then the two colon words at the end, which leaves "Arduino Uno". If only
// "Unknown" is left, the result is empty.
QString BoardRoster::boardNameInListing(const QString& description)
{
    QStringList words = description.simplified().split(u' ', Qt::SkipEmptyParts);
    // The protocol, then the port's type.
    if (!words.isEmpty())
        words.removeFirst();
    // The longer type is tried first: the shorter one would match too and leave "(USB)" in the
    // name.
    for (const QStringList& type : {QStringList{"Serial", "Port", "(USB)"}, QStringList{"Serial", "Port"}}) {
        if (words.mid(0, type.size()) == type) {
            words.remove(0, type.size());
            break;
        }
    }
    // The FQBN (vendor:architecture:board) and the core (vendor:architecture) close the row.
    static const QRegularExpression platform(QStringLiteral("^[^:]+:[^:]+(:[^:]+)?$"));
    while (!words.isEmpty() && platform.match(words.last()).hasMatch())
        words.removeLast();
    const QString name = words.join(u' ');
    return isNamed(name) ? name : QString();
}

bool BoardRoster::applyListing(const QList<ArduinoBoard>& found)
{
    QList<WatchedBoard> boards;
    QList<bool> followed;
    QList<ArduinoBoard> unmatched = found;
    for (qsizetype i = 0; i < m_boards.size(); ++i) {
        const WatchedBoard& known = m_boards.at(i);
        const auto listed = std::find_if(unmatched.begin(), unmatched.end(), [&](const ArduinoBoard& board) {
            return board.port == known.board.port;
        });
        if (m_followed.at(i)) {
            // The watch knows more (serial number, VID, PID, the board's own name) than a table row, but
            // not a name it could not match: a core installed since the watch began names the board now.
            WatchedBoard kept = known;
            if (listed != unmatched.end()) {
                if (const QString name = boardNameInListing(listed->name);
                    !isNamed(known.board.name) && !name.isEmpty())
                    kept.board.name = name;
                // Taken out so the loop below does not see it as a new board; a second row for the
                // same port stays in and is handled there.
                unmatched.erase(listed);
            }
            boards.append(kept);
            followed.append(true);
        } else if (listed != unmatched.end()) {
            // Only the name is replaced, so id, serial number and slot survive the listing. An
            // unfollowed board whose port is not listed takes neither branch and is dropped.
            WatchedBoard refreshed = known;
            refreshed.board.name = listed->name;
            unmatched.erase(listed);
            boards.append(refreshed);
            followed.append(false);
        }
    }
    for (const ArduinoBoard& board : unmatched) {
        // One entry per port: a port the tool lists twice is one board, described by its last line.
        const auto samePort = std::find_if(boards.begin(), boards.end(), [&board](const WatchedBoard& known) {
            return known.board.port == board.port;
        });
        if (samePort != boards.end()) {
            if (!followed.at(samePort - boards.begin()))
                samePort->board.name = board.name;
            continue;
        }
        // With serial number and slot unknown, matches() falls back to the port, so a later watch
        // event for this port finds this entry and keeps its id.
        const BoardIdentity identity{board.port, QString(), QString()};
        // Listing records come with fresh random ids; an id of the port keeps a board's id across listings.
        boards.append(WatchedBoard{ArduinoBoard{WatchedBoardList::idFor(identity), board.port, board.name},
                                   identity, QString(), QString()});
        followed.append(false);
    }
    const bool changed = boards != m_boards;
    m_boards = std::move(boards);
    m_followed = std::move(followed);
    return changed;
}

bool BoardRoster::applyAdded(const WatchedBoard& board)
{
    bool changed = false;
    std::optional<qsizetype> present;
    for (qsizetype i = 0; i < m_boards.size();) {
        const WatchedBoard& known = m_boards.at(i);
        if (known.board.port != board.board.port) {
            ++i;
        } else if (!present && known.identity.matches(board.identity)) {
            // This index stays valid, as later removals in the loop happen only behind it.
            present = i;
            ++i;
        } else {
            // Another board on that port: its removal was missed.
            m_boards.removeAt(i);
            m_followed.removeAt(i);
            changed = true;
        }
    }
    if (!present) {
        m_boards.append(board);
        m_followed.append(true);
        return true;
    }
    WatchedBoard refreshed = board;
    refreshed.board.id = m_boards.at(*present).board.id;
    // The event may know less than the entry: a blank in it does not erase a known serial number,
    // slot or name.
    if (refreshed.identity.serialNumber.isEmpty())
        refreshed.identity.serialNumber = m_boards.at(*present).identity.serialNumber;
    if (refreshed.identity.slot.isEmpty())
        refreshed.identity.slot = m_boards.at(*present).identity.slot;
    if (!isNamed(refreshed.board.name) && isNamed(m_boards.at(*present).board.name))
        refreshed.board.name = m_boards.at(*present).board.name;
    // Until the watch ends, a listing can no longer drop this board, even if a listing brought it
    // in.
    m_followed[*present] = true;
    if (refreshed != m_boards.at(*present)) {
        m_boards[*present] = refreshed;
        changed = true;
    }
    return changed;
}

bool BoardRoster::applyRemoved(const WatchedBoard& board)
{
    bool changed = false;
    for (qsizetype i = 0; i < m_boards.size();) {
        // An identity with only a port matches by port, whatever serial number or slot the entry
        // holds.
        if (m_boards.at(i).identity.matches(board.identity)) {
            m_boards.removeAt(i);
            m_followed.removeAt(i);
            changed = true;
        } else {
            ++i;
        }
    }
    return changed;
}

void BoardRoster::watchEnded()
{
    // The boards stay listed, but the next listing drops those whose port it lacks.
    m_followed.fill(false);
}

QList<ArduinoBoard> BoardRoster::boards() const
{
    QList<ArduinoBoard> boards;
    boards.reserve(m_boards.size());
    for (const WatchedBoard& board : m_boards)
        boards.append(board.board);
    return boards;
}

std::optional<WatchedBoard> BoardRoster::board(const QUuid& id) const
{
    for (const WatchedBoard& board : m_boards) {
        if (board.board.id == id)
            return board;
    }
    return std::nullopt;
}

std::optional<WatchedBoard> BoardRoster::board(const BoardIdentity& identity) const
{
    for (const WatchedBoard& board : m_boards) {
        if (board.identity.matches(identity))
            return board;
    }
    return std::nullopt;
}
