/*
 * Splits text into lines, holding back the current line and a trailing carriage return between
 * calls; finish() must come last to hand out what is still held.
 */
#include "exec/LineFramer.h"

QList<FramedLine> LineFramer::feed(QStringView text)
{
    QList<FramedLine> lines;
    for (const QChar c : text) {
        // After "ab\r" nothing is returned yet; a following "c" makes "ab" a Redraw and starts the
        // next line.
        if (m_pendingCarriageReturn) {
            m_pendingCarriageReturn = false;
            if (c == u'\n') {
                lines.append({std::exchange(m_partial, {}), FramedLine::End::LineBreak});
                continue;
            }
            lines.append({std::exchange(m_partial, {}), FramedLine::End::Redraw});
        }
        if (c == u'\r')
            m_pendingCarriageReturn = true;
        else if (c == u'\n')
            lines.append({std::exchange(m_partial, {}), FramedLine::End::LineBreak});
        else
            m_partial += c;
    }
    return lines;
}

QList<FramedLine> LineFramer::finish()
{
    QList<FramedLine> lines;
    // A held carriage return ends a line even when its text is empty.
    if (std::exchange(m_pendingCarriageReturn, false))
        lines.append({std::exchange(m_partial, {}), FramedLine::End::Redraw});
    else if (!m_partial.isEmpty())
        lines.append({std::exchange(m_partial, {}), FramedLine::End::EndOfStream});
    return lines;
}
