#include "FuzzCheck.h"
#include "boards/BoardListParser.h"
#include "core/ConsoleText.h"

#include <QSet>
#include <QString>

// The text of `arduino-cli board list`, as the run decodes it. Each board comes from a line of its own,
// in line order: its port is a blank-free USB serial path at the line's start, its name the trimmed
// rest of that line, and every record has an id of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<ArduinoBoard> boards = BoardListParser::usbSerialBoards(output);

    FUZZ_CHECK(boards.size() <= output.count(u'\n') + 1);
    QSet<QUuid> ids;
    qsizetype lineStart = 0;
    for (const ArduinoBoard& board : boards) {
        FUZZ_CHECK(!board.id.isNull() && !ids.contains(board.id));
        ids.insert(board.id);
        FUZZ_CHECK(!board.port.isEmpty() && BoardListParser::isUsbSerialPort(board.port));
        FUZZ_CHECK(!board.port.contains(u' ') && !board.port.contains(u'\n'));
        FUZZ_CHECK(!board.name.contains(u'\n'));

        // The board's own line is one of the lines after the previous board's.
        bool found = false;
        while (!found && lineStart <= output.size()) {
            qsizetype lineEnd = output.indexOf(u'\n', lineStart);
            if (lineEnd < 0)
                lineEnd = output.size();
            const QString line =
                ConsoleText::trimmedOfBlanks(QStringView(output).sliced(lineStart, lineEnd - lineStart));
            found = line.startsWith(board.port + u' ') &&
                    ConsoleText::trimmedOfBlanks(QStringView(line).sliced(board.port.size())) == board.name;
            lineStart = lineEnd + 1;
        }
        FUZZ_CHECK(found);
    }
    return 0;
}
