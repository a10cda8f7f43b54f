#pragma once

#include <QList>
#include <QString>

// One line of a tool's output. A line ended by a lone carriage return is being redrawn: the
// next line replaces it, as on a terminal (download progress does this).
struct FramedLine
{
    enum class End
    {
        LineBreak, // "\n" or "\r\n"
        Redraw,    // a lone "\r"
        EndOfStream,
        Continued, // a piece of a longer line: the next piece goes on where this one stops
    };

    QString text;
    End end = End::LineBreak;

    friend bool operator==(const FramedLine&, const FramedLine&) = default;
};

// Cuts decoded text into lines, whatever the chunk boundaries: a "\r\n" split across two
// chunks is one line break, and a "\r" is only known to be lone once the next text arrives. A line
// longer than the piece length is handed on in pieces as it streams, so a tool that never ends its
// line cannot make the framer hold more than one piece.
class LineFramer
{
public:
    static constexpr qsizetype defaultPieceLength = 1024 * 1024;

    explicit LineFramer(qsizetype pieceLength = defaultPieceLength);

    QList<FramedLine> feed(QStringView text);
    // The unterminated rest, if any, at the end of the stream.
    QList<FramedLine> finish();

private:
    void appendToPartial(QChar c, QList<FramedLine>& lines);

    qsizetype m_pieceLength;
    QString m_partial;
    bool m_pendingCarriageReturn = false;
};
