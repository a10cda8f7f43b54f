#include "app/SlotMenus.h"

#include "app/ContentView.h"

#include <QMenu>

namespace SlotMenus {

QMenu* popUpFor(ContentView& content, const BoardIdentity& board, const QPoint& globalPosition)
{
    auto* menu = new QMenu(&content);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const SlotNaming naming = content.station().slotNames().slotNaming(board);
    QAction* name =
        menu->addAction(naming.boardMenuText(), &content, [&content, naming] { content.nameSlot(naming); });
    name->setEnabled(naming.canName());
    menu->popup(globalPosition);
    return menu;
}

void fillStationMenu(QMenu& menu, ContentView& content)
{
    menu.clear();
    const Station& station = content.station();
    QList<BoardIdentity> plugged;
    for (const ArduinoBoard& board : station.boards()) {
        if (const std::optional<WatchedBoard> watched = station.board(board.id))
            plugged.append(watched->identity);
    }
    const QList<SlotNaming> nameable = station.slotNames().nameableSlots(plugged);
    for (const SlotNaming& naming : nameable)
        menu.addAction(naming.stationMenuText(), &content, [&content, naming] { content.nameSlot(naming); });
    if (nameable.isEmpty())
        menu.addAction(SlotNaming::noneText())->setEnabled(false);
}

} // namespace SlotMenus
