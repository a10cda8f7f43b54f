#pragma once

#include <QByteArray>

// Listens on a serial port the way a terminal program would: opening it resets the board, so what
// arrives is what the image on the chip says after a fresh start.
class SerialMonitor
{
public:
    // Reads from `portPath` until `expected` has arrived or `timeoutMs` has passed, and returns all
    // that was read. Blocks the calling thread for at most `timeoutMs`.
    static QByteArray readUntil(const QString& portPath, const QByteArray& expected, int timeoutMs);
};
