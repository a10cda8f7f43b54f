#pragma once

#include "core/HexImageReport.h"

#include <QByteArrayView>
#include <QString>

// Checks an image as the Intel HEX a Mega 2560 takes. Pure, so it runs on any thread.
namespace HexImageCheck {

// Where the Mega 2560's bootloader begins (253,952 bytes of flash lie below it).
inline constexpr quint32 bootloaderStart = 0x3E000;

// Every record well formed with a correct checksum, types 00 to 05 only, an end-of-file record, some
// data, and no data byte at or above the bootloader. CRLF line ends and blank lines are accepted.
HexImageReport check(QByteArrayView bytes);

} // namespace HexImageCheck
