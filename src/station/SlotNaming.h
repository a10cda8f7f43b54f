#pragma once

#include <QString>

// Naming the slot a board sits in, as the operator is offered it from the board's row, its entry in the
// board list or the Station menu: which slot, the name it has, and the words of the offer.
struct SlotNaming
{
    // The board's port now, to tell which board is meant.
    QString port;
    // The USB path; empty when the system does not tell where the board sits.
    QString slot;
    // Empty while the slot is unnamed.
    QString name;

    bool canName() const { return !slot.isEmpty(); }
    // The entry of a board's own menu: "Name Slot 1-1.3...", "Rename Slot Left 1...", or, when the slot is
    // not known, the reason, as a disabled entry.
    QString boardMenuText() const;
    // An entry of the Station menu's list of boards: "1-1.3 (/dev/ttyACM0)...", "Left 1 — 1-1.3 (...)...".
    QString stationMenuText() const;
    // What the name dialog asks.
    QString question() const;
    // The Station menu's one entry when no board plugged in tells its slot.
    static QString noneText();
};
