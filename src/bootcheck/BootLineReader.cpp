/*
 * Turns a board's bytes into console text and into lines tried against the boot check's
 * expression. feed() takes each chunk and finish() the end of the input; both pass decoded text to
 * take(), which keeps the unfinished line in members so that it can span chunks. Ended lines go
 * through endLine(), which records the latest ones and the first match.
 */
#include "bootcheck/BootLineReader.h"

#include <utility>

namespace {

// A board at the wrong baud rate prints noise; control characters would reach the console as they are
// and could act on whatever shows it, so they show as U+FFFD, as undecodable bytes do.
QChar shown(QChar character)
{
    if (character == u'\t')
        return character;
    if (character.unicode() < 0x20 || character.unicode() == 0x7f)
        return QChar::ReplacementCharacter;
    return character;
}

} // namespace

BootLineReader::BootLineReader(QRegularExpression expression)
    : m_expression(std::move(expression))
{}

BootLineReader::Read BootLineReader::feed(QByteArrayView bytes)
{
    Read read;
    take(m_decoder.decode(bytes), read);
    return read;
}

BootLineReader::Read BootLineReader::finish()
{
    Read read;
    take(m_decoder.finish(), read);
    if (m_lineOpen)
        endLine(read);
    return read;
}

void BootLineReader::take(QStringView text, Read& read)
{
    for (const QChar character : text) {
        // In "a\r\nb" the "\r" has already ended the line, so this "\n" is dropped; clearing the
        // flag lets a further "\n" end an empty line.
        if (character == u'\n' && std::exchange(m_afterCarriageReturn, false))
            continue; // the second half of "\r\n"
        m_afterCarriageReturn = character == u'\r';
        if (character == u'\n' || character == u'\r') {
            // An empty line has had no character to bring its prefix.
            if (!m_lineOpen)
                read.console += linePrefix();
            endLine(read);
            continue;
        }
        if (!m_lineOpen) {
            read.console += linePrefix();
            m_lineOpen = true;
        }
        const QChar visible = shown(character);
        read.console += visible;
        if (m_line.size() < maxLineLength)
            m_line += visible;
    }
}

void BootLineReader::endLine(Read& read)
{
    read.console += u'\n';
    m_lineOpen = false;
    const QString line = std::exchange(m_line, QString());
    if (!line.trimmed().isEmpty()) {
        m_last.append(line);
        if (m_last.size() > lastLineCount)
            m_last.removeFirst();
    }
    // Blank lines are tried too, and after the first match no later line replaces it.
    if (!m_matched && m_expression.match(line).hasMatch()) {
        m_matched = line;
        if (!read.matched)
            read.matched = line;
    }
}

QStringList BootLineReader::lastLines() const
{
    QStringList lines = m_last;
    // With a, b and c kept and d still open, the result is b, c, d.
    if (m_lineOpen && !m_line.trimmed().isEmpty()) {
        lines.append(m_line);
        if (lines.size() > lastLineCount)
            lines.removeFirst();
    }
    return lines;
}
