#include "boards/BoardListReader.h"

#include "boards/BoardListParser.h"
#include "core/ConsoleText.h"

namespace {
// A line longer than this is looked at before more of it is kept.
constexpr qsizetype lineLookLength = 4096;
} // namespace

void BoardListReader::feed(QStringView chunk)
{
    while (!chunk.isEmpty()) {
        const qsizetype lineFeed = chunk.indexOf(u'\n');
        const QStringView piece = lineFeed < 0 ? chunk : chunk.first(lineFeed);
        if (!m_skipping) {
            m_line += piece;
            if (m_line.size() > lineLookLength && !m_mayBeABoard && lineCannotBeABoard()) {
                m_skipping = true;
                m_line.clear();
            }
        }
        if (lineFeed < 0)
            return;
        readLine();
        chunk = chunk.sliced(lineFeed + 1);
    }
}

void BoardListReader::finish()
{
    readLine();
}

void BoardListReader::readLine()
{
    if (!m_skipping) {
        if (std::optional<ArduinoBoard> board = BoardListParser::usbSerialBoardOn(m_line))
            m_boards.append(std::move(*board));
    }
    m_line.clear();
    m_skipping = false;
    m_mayBeABoard = false;
}

bool BoardListReader::lineCannotBeABoard()
{
    // The port is the first word: once it is complete, the rest of the line cannot change the verdict.
    const QString start = ConsoleText::trimmedOfBlanks(m_line);
    const qsizetype blank = start.indexOf(u' ');
    if (blank < 0)
        return false;
    const QStringView port = QStringView(start).first(blank);
    m_mayBeABoard = !port.startsWith(QStringLiteral("Port")) && BoardListParser::isUsbSerialPort(port);
    return !m_mayBeABoard;
}
