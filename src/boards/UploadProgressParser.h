#pragma once

#include "core/UploadProgress.h"

#include <QString>
#include <QStringView>

// Follows avrdude's progress bars in an upload's standard error as it streams. avrdude writes to a
// pipe here, never a terminal, so each phase is a line break, the phase's name and " | ", one '#' per
// 2 % as it advances, then " | 100% 4.20s" and line breaks. A failed phase fills the rest of its bar
// with '-' and ends with the percentage reached. Other avrdude text comes between the bars, and an
// error message may even cut into one; the marks that follow still count.
//
// Chunks may be split anywhere: the progress after some text does not depend on how it was cut.
class UploadProgressParser
{
public:
    // Takes the next piece of the output. True when the progress changed.
    bool feed(QStringView chunk);

    const UploadProgress& progress() const { return m_progress; }
    // The words for the bar: "Writing 46 %", "Verifying 80 %".
    QString text() const { return m_progress.text(); }

private:
    enum class LineState
    {
        Start,  // nothing yet on this line
        Header, // the line so far could still become "Writing | " and the like
        Bar,    // counting '#' and '-'
        Tail,   // after the bar: " | 40%"
        Other,  // any other text, up to the line's end
    };

    void take(QChar c);
    void endLine();
    void takeHeaderCharacter();
    void takeBarMark(QChar mark);
    void takeTailCharacter(QChar c);
    void beginPhase(UploadProgress::Phase phase);
    void endPhase(int percentReached);

    UploadProgress m_progress;
    // A "Writing" bar was seen, so a "Reading" bar from now on reads the image back to verify it.
    bool m_written = false;
    // A bar is under way: its header was seen, its closing " | NN%" not yet.
    bool m_barOpen = false;
    LineState m_lineState = LineState::Start;
    // The start of the current line (bounded), for the headers and the lines that end an upload.
    QString m_line;
    QString m_tail;
};
