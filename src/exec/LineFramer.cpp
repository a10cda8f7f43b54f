/*
 * Unfinished text waits in m_partial between feed() calls until a line ending, a full piece or
 * finish() moves it out and leaves the buffer empty.
 */
#include "exec/LineFramer.h"

#include <algorithm>

LineFramer::LineFramer(qsizetype pieceLength)
    : m_pieceLength(std::max<qsizetype>(pieceLength, 2))
{}

void LineFramer::appendToPartial(QChar c, QList<FramedLine>& lines)
{
    // A surrogate pair stays in one piece: its high half needs room for both.
    const qsizetype needed = c.isHighSurrogate() ? 2 : 1;
    // The cut waits for the character that no longer fits: at length 4, "abcd" then "\n" gives one
    // LineBreak, not a Continued and an empty line.
    if (!c.isLowSurrogate() && m_partial.size() + needed > m_pieceLength)
        lines.append({std::exchange(m_partial, {}), FramedLine::End::Continued});
    m_partial += c;
}

QList<FramedLine> LineFramer::feed(QStringView text)
{
    QList<FramedLine> lines;
    for (const QChar c : text) {
        if (m_pendingCarriageReturn) {
            m_pendingCarriageReturn = false;
            if (c == u'\n') {
                lines.append({std::exchange(m_partial, {}), FramedLine::End::LineBreak});
                continue;
            }
            // There is no continue here, as c opens the next line and is still handled below:
            // "a\r\rb" gives Redraw "a", then an empty Redraw.
            lines.append({std::exchange(m_partial, {}), FramedLine::End::Redraw});
        }
        if (c == u'\r')
            m_pendingCarriageReturn = true;
        else if (c == u'\n')
            lines.append({std::exchange(m_partial, {}), FramedLine::End::LineBreak});
        else
            appendToPartial(c, lines);
    }
    return lines;
}

QList<FramedLine> LineFramer::finish()
{
    QList<FramedLine> lines;
    // A held "\r" yields a Redraw even when m_partial is empty.
    if (std::exchange(m_pendingCarriageReturn, false))
        lines.append({std::exchange(m_partial, {}), FramedLine::End::Redraw});
    else if (!m_partial.isEmpty())
        lines.append({std::exchange(m_partial, {}), FramedLine::End::EndOfStream});
    return lines;
}
