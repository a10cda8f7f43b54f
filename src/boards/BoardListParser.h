#pragma once

#include "core/ArduinoBoard.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Reads the text of `arduino-cli board list`, free of state so it can be tested line by line.
namespace BoardListParser {

// True when the port path names a USB serial device: the macOS names (usbserial, usbmodem) and
// the Linux ones (ttyACM for boards with their own USB chip, ttyUSB for USB-serial adapters).
bool isUsbSerialPort(QStringView port);

// The USB serial board one line of a listing describes, if any: a header line (starting with "Port")
// and lines without a blank describe none.
std::optional<ArduinoBoard> usbSerialBoardOn(QStringView line);

// The USB serial boards of a listing, in line order, each with a new id. Lines are split at "\n"
// only; a header line (starting with "Port") and lines without a blank are skipped.
QList<ArduinoBoard> usbSerialBoards(const QString& output);

} // namespace BoardListParser
