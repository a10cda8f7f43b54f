#pragma once

#include <QStringView>

#include <vector>

// Where each line of a transcript begins, kept up to date as the transcript grows or its tail is
// replaced, so that a view reaches any line without reading the text again. A line ends at "\n",
// "\r\n", a lone "\r", U+2028 or U+2029; a text ending with a line break has an empty last line,
// and an empty text has no line at all.
class TranscriptLines
{
public:
    // Takes `text` as it is now, knowing that everything before `changedFrom` is as it was at the
    // last call. Returns the first line that was read again: lines before it are unchanged.
    qsizetype update(QStringView text, qsizetype changedFrom);

    qsizetype count() const { return qsizetype(m_starts.size()); }
    qsizetype start(qsizetype line) const { return m_starts[std::size_t(line)]; }
    // Where the line's text ends, before its line break.
    qsizetype end(QStringView text, qsizetype line) const;
    // Printable ASCII only, so every character takes one column of a monospaced font.
    bool isPlain(qsizetype line) const { return m_plain[std::size_t(line)]; }
    // The line holding `position`; a position inside a line break belongs to the line it ends.
    qsizetype lineAt(qsizetype position) const;

    std::size_t memoryBytes() const
    {
        return m_starts.capacity() * sizeof(qsizetype) + m_plain.capacity() / 8;
    }

private:
    std::vector<qsizetype> m_starts;
    std::vector<bool> m_plain;
    qsizetype m_length{0};
};
