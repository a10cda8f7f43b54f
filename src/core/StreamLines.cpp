#include "core/StreamLines.h"

StreamLines::Edit StreamLines::feed(QStringView chunk)
{
    Edit edit;
    edit.text.reserve(chunk.size());
    // Where the current line's text begins in edit.text, once it lies there.
    qsizetype lineStart = -1;
    qsizetype at = 0;
    while (at < chunk.size()) {
        const QChar c = chunk[at];
        if (c == u'\r') {
            m_pendingReturn = true;
            ++at;
            continue;
        }
        if (c == u'\n') {
            // An interrupted line was ended by the other writer already.
            if (m_line != Line::Interrupted)
                edit.text += u'\n';
            m_line = Line::AtStart;
            m_pendingReturn = false;
            lineStart = -1;
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < chunk.size() && chunk[end] != u'\r' && chunk[end] != u'\n')
            ++end;
        const QStringView run = chunk.sliced(at, end - at);
        at = end;
        if (m_line == Line::Open && m_pendingReturn) {
            if (lineStart < 0) {
                // The line began in an earlier chunk: what this chunk added to it goes too.
                edit.redrawsOpenLine = true;
                edit.text.clear();
                lineStart = 0;
            }
            edit.text.truncate(lineStart);
        } else if (m_line != Line::Open) {
            lineStart = edit.text.size();
            if (edit.firstLineStart < 0)
                edit.firstLineStart = lineStart;
            m_line = Line::Open;
        }
        m_pendingReturn = false;
        edit.text += run;
    }
    edit.leavesLineOpen = m_line == Line::Open;
    edit.openLineStart = edit.leavesLineOpen ? lineStart : -1;
    return edit;
}

void StreamLines::interrupt()
{
    if (m_line == Line::Open)
        m_line = Line::Interrupted;
}
