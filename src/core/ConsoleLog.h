#pragma once

#include "core/StreamLines.h"

#include <QString>
#include <QStringView>
#include <QTime>

#include <functional>
#include <optional>

class ConsoleTranscript;

// The ways text reaches the transcript: the application's entries, and the streams of the runs (each
// channel of each run is one stream). The console shows what a terminal shows, per writer:
// - Entries start at line starts. A chunk that continues the line its stream left open is appended
//   as it is, with no time stamp and no line break added; a stream's chunk gets one time stamp, at the
//   first line that begins in it (by the entry rules: none for short texts or progress bars), and the
//   shell runner's streams get none.
// - "\r\n" ends a line, even split across chunks with any pause between; "\r" followed by other text
//   replaces the line's text, which keeps the time stamp of when it began; a "\r" at the very end of
//   a stream is dropped.
// - Another writer (an entry, the other channel, another run) never replaces anything: its text
//   begins on a line of its own, which ends the open line as it stands and any redraw pending on it.
class ConsoleLog
{
public:
    using Clock = std::function<QTime()>;

    explicit ConsoleLog(ConsoleTranscript& state, Clock clock = &QTime::currentTime);

    enum class Stamps
    {
        PerEntry, // the tool runner's chunks
        None,     // the shell runner's chunks
    };

    // One stream of one run, kept by whoever hands its chunks over, for the run's life.
    class Stream
    {
    private:
        friend class ConsoleLog;
        Stream(quint64 writer, Stamps stamps)
            : m_writer(writer)
            , m_stamps(stamps)
        {}

        quint64 m_writer;
        Stamps m_stamps;
        StreamLines m_lines;
    };

    // The application's logging call: timestamps an entry unless it is short or a progress bar.
    void appendToConsole(const QString& text);

    Stream openStream(Stamps stamps);
    void appendStreamed(Stream& stream, QStringView text);
    // The stream is over: its open line ends here.
    void endStream(Stream& stream);

private:
    // The transcript's last line while it is unfinished: a stream's open line, or a short entry.
    struct OpenLine
    {
        quint64 writer;
        qsizetype textStart; // after the line's time stamp
        quint64 revision;    // the transcript's revision right after the writer's last write
    };

    static constexpr quint64 entriesWriter = 0;

    bool ownsOpenLine(quint64 writer) const;
    // "\n" when another writer's line is open at the end of the transcript.
    QString lineBreakBefore(quint64 writer) const;
    QString timeOfDay() const;

    ConsoleTranscript& m_state;
    Clock m_clock;
    std::optional<OpenLine> m_openLine;
    quint64 m_lastWriter = entriesWriter;
};
