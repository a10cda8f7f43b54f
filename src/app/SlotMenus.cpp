/*
 * Builds the menus through which a slot is named. Both take SlotNaming values from the station's
 * slot names, and a chosen entry hands its value to the session's nameSlot().
 */
#include "app/SlotMenus.h"

#include "app/WindowSession.h"

#include <QMenu>

namespace SlotMenus {

QMenu* popUpFor(WindowSession& session, QWidget& window, const BoardIdentity& board,
                const QPoint& globalPosition)
{
    auto* menu = new QMenu(&window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const SlotNaming naming = session.station().slotNames().slotNaming(board);
    // The naming is captured by value because the local is gone by the time the entry is chosen.
    QAction* name =
        menu->addAction(naming.boardMenuText(), &session, [&session, naming] { session.nameSlot(naming); });
    name->setEnabled(naming.canName());
    menu->popup(globalPosition);
    return menu;
}

void fillStationMenu(QMenu& menu, WindowSession& session)
{
    // The menu is refilled each time it is about to show, so the old entries go first.
    menu.clear();
    const Station& station = session.station();
    QList<BoardIdentity> plugged;
    for (const ArduinoBoard& board : station.boards()) {
        // A listed board that the station has no watched entry for is left out.
        if (const std::optional<WatchedBoard> watched = station.board(board.id))
            plugged.append(watched->identity);
    }
    const QList<SlotNaming> nameable = station.slotNames().nameableSlots(plugged);
    for (const SlotNaming& naming : nameable)
        menu.addAction(naming.stationMenuText(), &session, [&session, naming] { session.nameSlot(naming); });
    if (nameable.isEmpty())
        menu.addAction(SlotNaming::noneText())->setEnabled(false);
}

} // namespace SlotMenus
