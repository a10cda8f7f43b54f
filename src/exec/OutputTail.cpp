#include "exec/OutputTail.h"

void OutputTail::append(QStringView text)
{
    m_kept.append(text);
    if (m_kept.size() <= 2 * m_limit)
        return;
    // Keep one character more than the bound, so the cut can tell whether it falls on a line start.
    const qsizetype drop = m_kept.size() - m_limit - 1;
    m_kept.remove(0, drop);
    m_dropped += drop;
}

qsizetype OutputTail::cut() const
{
    if (m_dropped == 0 && m_kept.size() <= m_limit)
        return 0;
    const qsizetype from = m_kept.size() - m_limit;
    // Lose up to a quarter of the bound rather than start mid-line.
    const qsizetype lineBreak = m_kept.indexOf(u'\n', from - 1);
    if (lineBreak != -1 && lineBreak + 1 - from <= m_limit / 4)
        return lineBreak + 1;
    return m_kept.at(from).isLowSurrogate() ? from + 1 : from;
}

QString OutputTail::text() const
{
    return m_kept.mid(cut());
}
