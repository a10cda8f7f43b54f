#include "boards/WatchedBoardList.h"

#include <QCoreApplication>
#include <optional>

namespace {

// The namespace of the ids made from board identities (a name-based UUID needs one of its own).
const QUuid boardIdNamespace(QStringLiteral("{6b0f3c1e-2a7d-4d5e-9f41-8c3b7a2e5d90}"));

// The matching board's name; without one, the port's label when it says more than the address (the
// serial discovery labels a port with its address), as the tool's own table falls back to "Unknown".
QString boardName(const BoardWatchEvent& event)
{
    if (!event.boardName.isEmpty())
        return event.boardName;
    if (!event.label.isEmpty() && event.label != event.address)
        return event.label;
    return WatchedBoardList::unknownName();
}

} // namespace

QString WatchedBoardList::unknownName()
{
    return QCoreApplication::translate("WatchedBoardList", "Unknown");
}

WatchedBoardList::Change WatchedBoardList::apply(const BoardWatchEvent& event)
{
    switch (event.type) {
    case BoardWatchEvent::Type::Add:
        return event.isUsbSerial() ? add(event) : Change{};
    case BoardWatchEvent::Type::Remove:
        return remove(event.identity());
    }
    return {};
}

WatchedBoard WatchedBoardList::boardFor(const BoardWatchEvent& event)
{
    const BoardIdentity identity = event.identity();
    return {ArduinoBoard{idFor(identity), event.address, boardName(event)}, identity, event.vid, event.pid};
}

QUuid WatchedBoardList::idFor(const BoardIdentity& identity)
{
    // A board without a serial number keeps its id in its slot whatever port it gets there. A port path
    // holds no newline, so the parts cannot run into each other.
    if (identity.serialNumber.isEmpty() && !identity.slot.isEmpty())
        return QUuid::createUuidV5(boardIdNamespace, QStringLiteral("\nslot\n") + identity.slot);
    return QUuid::createUuidV5(boardIdNamespace, identity.port + u'\n' + identity.serialNumber);
}

WatchedBoardList::Change WatchedBoardList::add(const BoardWatchEvent& event)
{
    const BoardIdentity identity = event.identity();
    Change change;
    // An index, not a pointer: taking boards out (or a copy of the list detaching) moves them.
    std::optional<qsizetype> present;
    for (qsizetype i = 0; i < m_boards.size();) {
        const WatchedBoard& board = m_boards.at(i);
        if (board.identity.port != identity.port) {
            ++i;
        } else if (!present && board.identity.matches(identity)) {
            present = i;
            ++i;
        } else {
            change.removed.append(m_boards.takeAt(i));
            change.listChanged = true;
        }
    }
    if (present) {
        // The same board described again keeps its id, and what it was known by when the new
        // description leaves it out.
        const WatchedBoard& known = m_boards.at(*present);
        WatchedBoard refreshed = boardFor(event);
        refreshed.board.id = known.board.id;
        if (refreshed.identity.serialNumber.isEmpty())
            refreshed.identity.serialNumber = known.identity.serialNumber;
        if (refreshed.identity.slot.isEmpty())
            refreshed.identity.slot = known.identity.slot;
        if (known != refreshed) {
            m_boards[*present] = refreshed;
            change.listChanged = true;
        }
        return change;
    }
    m_boards.append(boardFor(event));
    change.added.append(m_boards.last());
    change.listChanged = true;
    return change;
}

WatchedBoardList::Change WatchedBoardList::remove(const BoardIdentity& identity)
{
    Change change;
    for (qsizetype i = 0; i < m_boards.size();) {
        if (m_boards[i].identity.matches(identity))
            change.removed.append(m_boards.takeAt(i));
        else
            ++i;
    }
    change.listChanged = !change.removed.isEmpty();
    return change;
}
