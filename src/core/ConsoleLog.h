#pragma once

#include <QString>
#include <QStringView>
#include <QTime>

#include <functional>
#include <optional>

class ConsoleTranscript;

// The two ways text reaches the transcript. A line that a tool redraws with a lone carriage
// return ("\r" without "\n", as download progress does) is kept in its final state only: the text
// after the return replaces the line, which keeps the time stamp of when it began.
class ConsoleLog
{
public:
    using Clock = std::function<QTime()>;

    explicit ConsoleLog(ConsoleTranscript& state, Clock clock = &QTime::currentTime);

    // The application's logging call: timestamps an entry unless it is short or a progress bar.
    void appendToConsole(const QString& text);
    // The shell runner's output: line breaks at the ends trimmed, one "\n" added, no timestamp.
    void appendRawOutput(const QString& text);

private:
    enum class Writer
    {
        Entries,
        RawOutput
    };

    // The transcript's last line while its writer may still redraw it. Its closing "\n" was added
    // by the entry rules, not written by the tool, so the tool has not finished the line.
    struct OpenLine
    {
        Writer writer;
        qsizetype textStart;        // after the line's time stamp
        bool redrawing;             // a lone carriage return was seen on it
        bool carriageReturnPending; // the last text ended with "\r": lone, or half of a "\r\n"
        quint64 revision;           // the transcript's revision right after this writer's write
    };

    std::optional<OpenLine> openLineOf(Writer writer) const;
    // Writes `lines` (and the "\n" the rules add) either after the transcript or over the open
    // line's text, and remembers the new last line if it may still be redrawn.
    void write(Writer writer, const QString& prefix, QStringView lines, std::optional<OpenLine> redrawn,
               bool firstLineRedrawing, bool lastLineRedrawn, bool carriageReturnPending);

    ConsoleTranscript& m_state;
    Clock m_clock;
    std::optional<OpenLine> m_openLine;
};
