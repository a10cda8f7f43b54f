#pragma once

#include "boards/BoardIdentity.h"
#include "core/ArduinoBoard.h"

#include <QMetaType>
#include <QString>

// A USB serial board the watch has seen plugged in. `board` is what the window lists; the rest is
// what the upload record and the station need besides, kept apart so that ArduinoBoard's equality
// (which the window state relies on) stays what it is.
struct WatchedBoard
{
    ArduinoBoard board;
    BoardIdentity identity;
    QString vid; // as the tool writes them, e.g. "0x2341"; empty when unknown
    QString pid;

    friend bool operator==(const WatchedBoard&, const WatchedBoard&) = default;
};

Q_DECLARE_METATYPE(WatchedBoard)
