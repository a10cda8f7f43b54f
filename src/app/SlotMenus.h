#pragma once

#include <QPoint>

class QMenu;
class QWidget;
class WindowSession;
struct BoardIdentity;

// The menus that name a board's slot: the one a board's row or list entry opens, and the Station
// menu's list of the boards plugged in.
namespace SlotMenus {

// Pops up the menu of that board at `globalPosition` (it deletes itself once closed) and returns it.
QMenu* popUpFor(WindowSession& session, QWidget& window, const BoardIdentity& board,
                const QPoint& globalPosition);

// Fills `menu` with one entry per board that tells its slot, each asking for that slot's name; one
// disabled entry when none does. Called each time the menu is about to show.
void fillStationMenu(QMenu& menu, WindowSession& session);

} // namespace SlotMenus
