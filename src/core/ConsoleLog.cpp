/*
 * Feeds entries and stream chunks into one shared transcript and tracks the single line left
 * unfinished at its end. The open line remembers its writer's number, where its text begins and
 * the transcript's revision after the write. A stream may continue or redraw it only while number
 * and revision both still match. A stream is opened once, fed its chunks in order, then ended.
 */
#include "core/ConsoleLog.h"

#include "core/ConsoleText.h"
#include "core/ConsoleTranscript.h"

#include <QLocale>

namespace {

QStringView withoutLineBreaksAtEnds(QStringView text)
{
    while (!text.isEmpty() && ConsoleText::isLineBreak(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && ConsoleText::isLineBreak(text.back()))
        text.chop(1);
    return text;
}

} // namespace

ConsoleLog::ConsoleLog(ConsoleTranscript& state, Clock clock)
    : m_state(state)
    , m_clock(std::move(clock))
{}

bool ConsoleLog::ownsOpenLine(quint64 writer) const
{
    // Anyone replacing the transcript (an installation empties it) ends the line too.
    return m_openLine && m_openLine->writer == writer &&
           m_openLine->revision == m_state.consoleOutputRevision();
}

QString ConsoleLog::lineBreakBefore(quint64 writer) const
{
    // Once the transcript has been replaced, the remembered line no longer counts and no break is
    // added.
    const bool otherLineOpen =
        m_openLine && m_openLine->writer != writer && m_openLine->revision == m_state.consoleOutputRevision();
    return otherLineOpen ? QStringLiteral("\n") : QString();
}

QString ConsoleLog::timeOfDay() const
{
    const QLocale locale;
    return locale.toString(m_clock(), ConsoleText::timeOfDayFormat(locale));
}

void ConsoleLog::appendToConsole(const QString& text)
{
    if (text.isEmpty())
        return;
    // Output shown once more may hold redraws: each of its lines in its final state.
    const QString lines = text.contains(u'\r') ? ConsoleText::applyRedraws(text).text : text;
    const std::optional<QString> prefix = ConsoleText::entryPrefixFor(text, timeOfDay());
    QString tail = lineBreakBefore(entriesWriter);
    // Counted after the separating break: 3 characters and another writer's open line give 4.
    const qsizetype start = m_state.consoleOutput().size() + tail.size();
    if (prefix)
        tail.append(*prefix).append(lines).append(u'\n');
    else
        tail.append(lines); // a short text continues the line as it is, with no line break of its own
    m_state.appendConsoleOutput(tail);
    if (tail.endsWith(u'\n'))
        m_openLine.reset();
    else
        m_openLine = OpenLine{entriesWriter, start, m_state.consoleOutputRevision()};
}

ConsoleLog::Stream ConsoleLog::openStream(Stamps stamps)
{
    // Counting up before use keeps 0 for the entries: the first stream gets 1.
    return Stream(++m_lastWriter, stamps);
}

void ConsoleLog::appendStreamed(Stream& stream, QStringView text)
{
    if (text.isEmpty())
        return;
    // Must come before feed(), which could otherwise ask to redraw a line this stream no longer
    // owns, with m_openLine empty or another writer's.
    if (!ownsOpenLine(stream.m_writer))
        stream.m_lines.interrupt();
    StreamLines::Edit edit = stream.m_lines.feed(text);
    if (edit.isEmpty())
        return;

    if (stream.m_stamps == Stamps::PerEntry && edit.firstLineStart >= 0) {
        // Line breaks would count as characters: "ok\n" would reach the three that earn a stamp,
        // "ok" does not.
        const QStringView entry = withoutLineBreaksAtEnds(QStringView(edit.text).sliced(edit.firstLineStart));
        const QString prefix = ConsoleText::entryPrefixFor(entry, timeOfDay()).value_or(QString());
        edit.text.insert(edit.firstLineStart, prefix);
        // Moves the open line's start past the stamp, so a redraw keeps it: "ab\ncdef" with an
        // 11-character stamp goes from 3 to 14.
        if (edit.openLineStart >= edit.firstLineStart)
            edit.openLineStart += prefix.size();
    }

    qsizetype start = 0;
    if (edit.redrawsOpenLine) {
        start = m_openLine->textStart;
        m_state.replaceConsoleOutputTail(start, edit.text);
    } else {
        const QString lineBreak = lineBreakBefore(stream.m_writer);
        start = m_state.consoleOutput().size() + lineBreak.size();
        m_state.appendConsoleOutput(lineBreak.isEmpty() ? edit.text : lineBreak + edit.text);
    }

    if (!edit.leavesLineOpen) {
        m_openLine.reset();
        return;
    }
    // With -1 the chunk only continued an earlier line, whose start stays valid.
    const qsizetype textStart = edit.openLineStart >= 0 ? start + edit.openLineStart : m_openLine->textStart;
    m_openLine = OpenLine{stream.m_writer, textStart, m_state.consoleOutputRevision()};
}

void ConsoleLog::endStream(Stream& stream)
{
    if (ownsOpenLine(stream.m_writer)) {
        m_state.appendConsoleOutput(QStringLiteral("\n"));
        m_openLine.reset();
    }
    // Also forgets a "\r" still pending.
    stream.m_lines = StreamLines();
}
