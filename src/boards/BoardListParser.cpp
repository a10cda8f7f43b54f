/*
 * Picks the USB serial boards out of the tool's text table. Each line is trimmed and cut at its
 * first space, and the part before it must look like a USB serial port.
 */
#include "boards/BoardListParser.h"

#include "core/ConsoleText.h"

#include <array>

namespace BoardListParser {

bool isUsbSerialPort(QStringView port)
{
    static constexpr std::array<QStringView, 4> markers{u"usbserial", u"usbmodem", u"ttyACM", u"ttyUSB"};
    // A marker may stand anywhere in the path, but its case counts: "ttyacm0" is not accepted.
    for (const QStringView marker : markers) {
        if (port.contains(marker, Qt::CaseSensitive))
            return true;
    }
    return false;
}

std::optional<ArduinoBoard> usbSerialBoardOn(QStringView line)
{
    const QString trimmed = ConsoleText::trimmedOfBlanks(line);
    if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("Port")))
        return std::nullopt;
    // Only U+0020 separates the port from its description; a tab does not.
    const qsizetype blank = trimmed.indexOf(u' ');
    // Trimming has removed trailing blanks, so a port with nothing after it ends here.
    if (blank < 0)
        return std::nullopt;
    const QString port = trimmed.first(blank);
    if (!isUsbSerialPort(port))
        return std::nullopt;
    // "/dev/ttyACM0  Mega" gives the port "/dev/ttyACM0" and the description "Mega": the slice
    // starts at the first space and is trimmed again.
    return ArduinoBoard::make(port, ConsoleText::trimmedOfBlanks(QStringView(trimmed).sliced(blank)));
}

QList<ArduinoBoard> usbSerialBoards(const QString& output)
{
    QList<ArduinoBoard> boards;
    for (const QStringView line : QStringView(output).split(u'\n')) {
        if (std::optional<ArduinoBoard> board = usbSerialBoardOn(line))
            boards.append(std::move(*board));
    }
    return boards;
}

} // namespace BoardListParser
