#pragma once

#include <QString>
#include <QStringView>

// The lines one stream of a run leaves on a terminal, worked out chunk by chunk, whatever the chunk
// boundaries and the pauses between them:
// - "\n" ends a line, and so does "\r\n", even split across two chunks;
// - "\r" followed by other text replaces the line's text with that text (the line is redrawn);
// - a "\r" that nothing follows (the stream ends) changes nothing;
// - text from another writer ends the line as it stands: a redraw or continuation that comes after it
//   begins a line of its own, and a line feed that only completes the interrupted line adds nothing.
// Each chunk becomes one edit of the transcript's end. Nothing is added that the stream did not write:
// a line is left open (without "\n") until the stream ends it.
class StreamLines
{
public:
    struct Edit
    {
        // The edit's text replaces the open line's text (from its start, after its time stamp) instead
        // of following the transcript.
        bool redrawsOpenLine = false;
        // Lines ended by "\n"; no carriage return is left in it.
        QString text;
        // Where in `text` the first line that begins in this chunk and holds text begins; -1 for none.
        // That is where an entry's time stamp goes.
        qsizetype firstLineStart = -1;
        // The last line of `text` is not finished: the stream may continue or redraw it.
        bool leavesLineOpen = false;
        // Where that open line begins in `text`; -1 when it began before this edit.
        qsizetype openLineStart = -1;

        bool isEmpty() const { return text.isEmpty() && !redrawsOpenLine; }
    };

    Edit feed(QStringView chunk);
    // Another writer wrote after this stream's open line, which now stands as it is.
    void interrupt();

private:
    enum class Line
    {
        AtStart,     // nothing of the current line shown yet
        Open,        // the current line is the transcript's last line, unfinished
        Interrupted, // the current line was shown, then another writer ended it
    };

    Line m_line = Line::AtStart;
    bool m_pendingReturn = false;
};
