#pragma once

#include "boards/BoardIdentity.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// One line of `arduino-cli board list --watch --format jsonmini`, read into plain fields. Every field
// may be missing from the tool's JSON (a removal carries only the port's address and protocol, a port
// the installed cores do not know has no matching board); a missing field reads as empty.
struct BoardWatchEvent
{
    enum class Type
    {
        Add,
        Remove,
    };

    Type type = Type::Add;
    QString address;  // the port, e.g. /dev/ttyACM0
    QString protocol; // "serial", "network", ...
    QString label;
    QString vid; // as the tool writes them, e.g. "0x2341"
    QString pid;
    QString serialNumber;
    QString boardName; // the first matching board's name
    QString fqbn;      // that board's FQBN
    // Why the tool could not tell which board this is, when it says so.
    QString identificationError;
    // The USB path of the port's socket: not the tool's, the watcher adds it from the system.
    QString slot;

    // A port the window lists: a serial port whose address names a USB serial device, by the same
    // rule as a one-off detection.
    bool isUsbSerial() const;
    BoardIdentity identity() const { return {address, serialNumber, slot}; }
};

struct BoardWatchLine
{
    std::optional<BoardWatchEvent> event;
    QString error; // why the line is not an event, when `event` is empty
};

namespace BoardWatchEvents {

// Reads one line (surrounding whitespace, a trailing "\r\n" included, is fine). Never fails other than
// by returning an error: not JSON, not an object, or no "add"/"remove" event type.
BoardWatchLine parse(QByteArrayView line);

} // namespace BoardWatchEvents
