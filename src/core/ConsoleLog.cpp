#include "core/ConsoleLog.h"

#include "core/ConsoleText.h"
#include "core/ConsoleTranscript.h"

#include <QLocale>

#include <algorithm>

namespace {

qsizetype leadingLineBreaks(QStringView text)
{
    return std::find_if_not(text.begin(), text.end(), ConsoleText::isLineBreak) - text.begin();
}

qsizetype trailingLineBreaks(QStringView text)
{
    return std::find_if_not(text.rbegin(), text.rend(), ConsoleText::isLineBreak) - text.rbegin();
}

bool holdsLineBreakOtherThanReturn(QStringView breaks)
{
    return std::any_of(breaks.begin(), breaks.end(), [](QChar c) { return c != u'\r'; });
}

// Text in its final state, copied only when a carriage return redrew part of it: most output
// has none, and a chunk can be large.
class Lines
{
public:
    explicit Lines(QStringView text)
        : m_text(text)
    {
        if (!text.contains(u'\r'))
            return;
        m_redrawn = ConsoleText::applyRedraws(text);
        m_text = m_redrawn.text;
    }
    QStringView text() const { return m_text; }
    bool lastLineRedrawn() const { return m_redrawn.lastLineRedrawn; }

private:
    ConsoleText::Redrawn m_redrawn;
    QStringView m_text;
};

} // namespace

ConsoleLog::ConsoleLog(ConsoleTranscript& state, Clock clock)
    : m_state(state)
    , m_clock(std::move(clock))
{
}

std::optional<ConsoleLog::OpenLine> ConsoleLog::openLineOf(Writer writer) const
{
    // Another writer, or anyone replacing the transcript, ends the line.
    if (!m_openLine || m_openLine->writer != writer ||
        m_openLine->revision != m_state.consoleOutputRevision())
        return std::nullopt;
    return m_openLine;
}

void ConsoleLog::appendToConsole(const QString& text)
{
    if (text.isEmpty())
        return;
    std::optional<OpenLine> open = openLineOf(Writer::Entries);
    bool redraw = false;
    bool startsRedrawn = false;
    if (open && open->carriageReturnPending) {
        // A line feed completes the "\r\n" and the entry keeps it, as the rules say.
        if (text.front() == u'\n')
            open.reset();
        else
            redraw = true;
    }
    QStringView rest(text);
    const qsizetype returns =
        std::find_if(rest.begin(), rest.end(), [](QChar c) { return c != u'\r'; }) - rest.begin();
    if (returns > 0 && (returns == rest.size() || rest[returns] != u'\n')) {
        rest = rest.sliced(returns);
        if (open)
            redraw = true;
        else
            startsRedrawn = true;
    }
    if (rest.isEmpty()) {
        // A bare return only moves to the line's start; the text that follows will replace it.
        if (open) {
            open->carriageReturnPending = true;
            m_openLine = open;
        }
        return;
    }

    const bool pending = rest.endsWith(u'\r');
    const Lines lines(rest);
    if (redraw) {
        write(Writer::Entries, QString(), lines.text(), open, true, lines.lastLineRedrawn(), pending);
        return;
    }
    const QLocale locale;
    const std::optional<QString> prefix =
        ConsoleText::entryPrefixFor(rest, locale.toString(m_clock(), ConsoleText::timeOfDayFormat(locale)));
    if (!prefix) {
        // A short text continues the line as it is, with no line break of its own.
        m_state.appendConsoleOutput(lines.text().toString());
        m_openLine.reset();
        return;
    }
    write(Writer::Entries, *prefix, lines.text(), std::nullopt, startsRedrawn, lines.lastLineRedrawn(),
          pending);
}

void ConsoleLog::appendRawOutput(const QString& text)
{
    std::optional<OpenLine> open = openLineOf(Writer::RawOutput);
    const bool lineIsOurs = open.has_value();
    QStringView rest(text);
    bool redraw = false;
    bool startsRedrawn = false;
    if (open && open->carriageReturnPending && !rest.isEmpty()) {
        if (rest.front() == u'\n') {
            open.reset(); // "\r\n" split across two chunks: an ordinary line break
            rest = rest.sliced(1);
        } else {
            redraw = true;
        }
    }
    const QStringView leading = rest.first(leadingLineBreaks(rest));
    rest = rest.sliced(leading.size());
    if (holdsLineBreakOtherThanReturn(leading)) {
        open.reset();
        redraw = false;
        startsRedrawn = leading.endsWith(u'\r');
    } else if (!leading.isEmpty()) {
        if (open)
            redraw = true;
        else
            startsRedrawn = true;
    }
    const QStringView trailing = rest.last(trailingLineBreaks(rest));
    const QStringView body = rest.chopped(trailing.size());
    const bool endsLine = holdsLineBreakOtherThanReturn(trailing);
    const bool pending = !endsLine && !trailing.isEmpty();
    if (body.isEmpty()) {
        // Nothing to show: a bare return only moves to the line's start, a line feed ends it.
        if (open && (redraw || pending))
            open->carriageReturnPending = true;
        if (lineIsOurs)
            m_openLine = open;
        return;
    }

    if (!redraw && open && open->redrawing) {
        // A line being redrawn goes on where the last update stopped, as on a terminal: an update
        // split across two chunks stays one line.
        const QString& transcript = m_state.consoleOutput();
        const QString joined =
            transcript.sliced(open->textStart, transcript.size() - 1 - open->textStart) + body.toString();
        const Lines lines(joined);
        write(Writer::RawOutput, QString(), lines.text(), open, !endsLine,
              lines.lastLineRedrawn() && !endsLine, pending);
        return;
    }
    // A line the tool ended with its own line break is finished, whatever it held.
    const Lines lines(body);
    write(Writer::RawOutput, QString(), lines.text(), redraw ? open : std::nullopt,
          (redraw || startsRedrawn) && !endsLine, lines.lastLineRedrawn() && !endsLine, pending);
}

void ConsoleLog::write(Writer writer, const QString& prefix, QStringView lines,
                       std::optional<OpenLine> redrawn, bool firstLineRedrawing, bool lastLineRedrawn,
                       bool carriageReturnPending)
{
    const qsizetype start = redrawn ? redrawn->textStart : m_state.consoleOutput().size() + prefix.size();
    QString tail;
    tail.reserve(prefix.size() + lines.size() + 1);
    tail.append(prefix).append(lines).append(u'\n');
    if (redrawn)
        m_state.replaceConsoleOutputTail(start, tail);
    else
        m_state.appendConsoleOutput(tail);

    const qsizetype lastLineOffset = lines.lastIndexOf(u'\n') + 1;
    const bool redrawing = lastLineOffset == 0 ? firstLineRedrawing || lastLineRedrawn : lastLineRedrawn;
    if (redrawing || carriageReturnPending)
        m_openLine = OpenLine{writer, start + lastLineOffset, redrawing, carriageReturnPending,
                              m_state.consoleOutputRevision()};
    else
        m_openLine.reset();
}
