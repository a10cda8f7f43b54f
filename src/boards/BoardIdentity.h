#pragma once

#include <QHashFunctions>
#include <QString>

// Which physical board a port belongs to: its port, plus the USB serial number when the tool knows it.
// The serial number tells two boards apart that are plugged into the same port one after the other;
// removal events and boards without a serial number carry only the port.
struct BoardIdentity
{
    QString port;
    QString serialNumber; // empty when unknown

    // The same board as far as both sides know: same port, and the same serial number unless one of
    // them does not know it. Not an equivalence (two known numbers may each match an unknown one), so
    // it is kept apart from operator==, which compares both fields exactly.
    bool matches(const BoardIdentity& other) const;

    friend bool operator==(const BoardIdentity&, const BoardIdentity&) = default;
};

size_t qHash(const BoardIdentity& identity, size_t seed = 0) noexcept;
