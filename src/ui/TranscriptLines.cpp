/*
 * Keeps a sorted table of line starts, with a flag per line for printable ASCII. update() cuts the
 * table back to the line where the change begins and scans on from there, so an append costs
 * little more than reading the last line and the addition. The text is not stored, so end() needs
 * the same text that the last update() saw.
 */
#include "ui/TranscriptLines.h"

#include <algorithm>

qsizetype TranscriptLines::update(QStringView text, qsizetype changedFrom)
{
    changedFrom = std::min(changedFrom, m_length);
    m_length = text.size();
    if (text.isEmpty()) {
        m_starts.clear();
        m_plain.clear();
        return 0;
    }
    qsizetype line = 0;
    if (m_starts.empty() || changedFrom == 0) {
        m_starts.assign(1, 0);
        m_plain.assign(1, true);
    } else {
        line = lineAt(changedFrom);
        // A lone "\r" that ended the old text may be the first half of a "\r\n" now.
        if (line > 0 && start(line) == changedFrom && text[changedFrom - 1] == u'\r')
            --line;
        m_starts.resize(std::size_t(line) + 1);
        m_plain.resize(std::size_t(line) + 1);
    }

    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    bool plain = true;
    constexpr qsizetype block = 32;
    for (qsizetype i = start(line); i < size;) {
        // Printable ASCII is the bulk of any transcript: a block of it is passed over at once.
        const qsizetype blockEnd = std::min(size, i + block);
        bool special = false;
        // The subtraction wraps below 0x20, so one comparison catches both sides: "\n" becomes
        // 0xFFEA, while "~" gives exactly 0x5E and passes.
        for (qsizetype k = i; k < blockEnd; ++k)
            special |= char16_t(chars[k] - 0x20) > 0x5E;
        if (!special) {
            i = blockEnd;
            continue;
        }
        for (; i < blockEnd; ++i) {
            const char16_t c = chars[i];
            if (c >= 0x20 && c <= 0x7E)
                continue;
            if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
                if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                    ++i;
                m_plain.back() = plain;
                m_starts.push_back(i + 1);
                m_plain.push_back(true);
                plain = true;
            } else {
                plain = false;
            }
        }
    }
    m_plain.back() = plain;
    return line;
}

qsizetype TranscriptLines::end(QStringView text, qsizetype line) const
{
    if (line + 1 >= count())
        return text.size();
    const qsizetype lastBreakChar = start(line + 1) - 1;
    // The middle test keeps a "\n" at offset 0 from reading before the text.
    const bool crlf =
        text[lastBreakChar] == u'\n' && lastBreakChar > start(line) && text[lastBreakChar - 1] == u'\r';
    return crlf ? lastBreakChar - 1 : lastBreakChar;
}

qsizetype TranscriptLines::lineAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return std::max<qsizetype>(0, (after - m_starts.begin()) - 1);
}
