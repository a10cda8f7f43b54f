#include "boards/BoardListParser.h"

#include "core/ConsoleText.h"

#include <array>

namespace BoardListParser {

bool isUsbSerialPort(QStringView port)
{
    static constexpr std::array<QStringView, 4> markers{u"usbserial", u"usbmodem", u"ttyACM", u"ttyUSB"};
    for (const QStringView marker : markers) {
        if (port.contains(marker, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QList<ArduinoBoard> usbSerialBoards(const QString& output)
{
    QList<ArduinoBoard> boards;
    const QList<QStringView> lines = QStringView(output).split(u'\n');
    for (const QStringView line : lines) {
        const QString trimmed = ConsoleText::trimmedOfBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("Port")))
            continue;
        // Only U+0020 separates the port from its description; a tab does not.
        const qsizetype blank = trimmed.indexOf(u' ');
        if (blank < 0)
            continue;
        const QString port = trimmed.first(blank);
        if (!isUsbSerialPort(port))
            continue;
        boards.append(
            ArduinoBoard::make(port, ConsoleText::trimmedOfBlanks(QStringView(trimmed).sliced(blank))));
    }
    return boards;
}

} // namespace BoardListParser
