#pragma once

#include <QHashFunctions>
#include <QString>

// Which physical board a port belongs to: its port, plus the USB serial number when the tool knows it,
// plus the USB path of its socket (its slot) where the system tells it. The serial number tells two
// boards apart that are plugged into the same port one after the other; a board without one (a clone's
// converter) is known by its slot, which stays put when the kernel renames the port; removal events
// carry only the port.
struct BoardIdentity
{
    QString port;
    QString serialNumber{}; // empty when unknown
    QString slot{};         // e.g. "1-1.3"; empty when unknown

    // The same board as far as both sides know: never when both know a serial number and they differ;
    // otherwise by slot when both know one (the kernel may rename the port of a board back in its
    // socket), else by port. Not an equivalence (two known numbers may each match an unknown one), so it
    // is kept apart from operator==, which compares every field exactly.
    bool matches(const BoardIdentity& other) const;

    friend bool operator==(const BoardIdentity&, const BoardIdentity&) = default;
};

size_t qHash(const BoardIdentity& identity, size_t seed = 0) noexcept;
