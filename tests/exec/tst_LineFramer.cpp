/*
 * Feeds text to a LineFramer in chunks and compares the framed lines with what is expected,
 * whatever the places where the text was cut. The lines from each feed call are gathered in order,
 * and finish must come last, as it delivers what is still held back. One table uses the default
 * piece length, one a length of 4, and a last test tries each possible cut of one text.
 */
#include "exec/LineFramer.h"

#include <QTest>

// Lets the type travel through the test tables' columns. It has to stand outside any namespace,
// and so before the unnamed one below.
Q_DECLARE_METATYPE(FramedLine)

namespace {
using End = FramedLine::End;
using Lines = QList<FramedLine>;

FramedLine line(const char* text, End end = End::LineBreak)
{
    return {QString::fromUtf8(text), end};
}
} // namespace

class LineFramerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesWhateverTheChunks_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<Lines>("lines");

        QTest::newRow("line feeds") << QStringList{"one\ntwo\n"} << Lines{line("one"), line("two")};
        QTest::newRow("CRLF is one break")
            << QStringList{"one\r\ntwo\r\n"} << Lines{line("one"), line("two")};
        QTest::newRow("CRLF split across chunks")
            << QStringList{"one\r", "\ntwo\r\n"} << Lines{line("one"), line("two")};
        // A CR with no LF after it ends a line as Redraw, so the leading CR yields an empty line
        // first. The last CR is followed by an LF in the next chunk, which makes "Downloading 30%"
        // an ordinary line.
        QTest::newRow("lone CR redraws the line")
            << QStringList{"\rDownloading 10%", "\rDownloading 20%", "\rDownloading 30%", "\ndone\n"}
            << Lines{line("", End::Redraw), line("Downloading 10%", End::Redraw),
                     line("Downloading 20%", End::Redraw), line("Downloading 30%"), line("done")};
        QTest::newRow("CR then text in the next chunk")
            << QStringList{"50%\r", "60%\n"} << Lines{line("50%", End::Redraw), line("60%")};
        QTest::newRow("CR at the end of the stream")
            << QStringList{"90%\r"} << Lines{line("90%", End::Redraw)};
        QTest::newRow("unterminated last line")
            << QStringList{"a\nb"} << Lines{line("a"), line("b", End::EndOfStream)};
        QTest::newRow("empty lines kept") << QStringList{"\n\n"} << Lines{line(""), line("")};
        QTest::newRow("marks a few at a time") << QStringList{"Writing | ", "###", "##", " | 100% 0.5s\n"}
                                               << Lines{line("Writing | ##### | 100% 0.5s")};
        QTest::newRow("nothing") << QStringList{} << Lines{};
    }

    void framesWhateverTheChunks()
    {
        QFETCH(QStringList, chunks);
        QFETCH(Lines, lines);
        LineFramer framer;
        Lines framed;
        for (const QString& chunk : chunks)
            framed.append(framer.feed(chunk));
        framed.append(framer.finish());
        QCOMPARE(framed, lines);
    }

    void aLongLineComesInPiecesOfAtMostThePieceLength_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<Lines>("lines");

        // With pieces of 4, "abcdef" gives "abcd" and keeps "ef"; the next chunk makes that "efgh"
        // and leaves "ij" for the line feed.
        QTest::newRow("cut as it streams")
            << QStringList{"abcdef", "ghij\n"}
            << Lines{line("abcd", End::Continued), line("efgh", End::Continued), line("ij")};
        // A line that just fills a piece must not be followed by an empty rest.
        QTest::newRow("exactly one piece is one line") << QStringList{"abcd\n"} << Lines{line("abcd")};
        QTest::newRow("a redrawn line too")
            << QStringList{"abcdef\rx\n"}
            << Lines{line("abcd", End::Continued), line("ef", End::Redraw), line("x")};
        QTest::newRow("unterminated at the end of the stream")
            << QStringList{"abcdefghi"}
            << Lines{line("abcd", End::Continued), line("efgh", End::Continued), line("i", End::EndOfStream)};
        // The emoji takes two UTF-16 units. With "abc" it would make 5, so the cut comes after 3
        // units, and the pair goes whole into the next piece.
        QTest::newRow("a surrogate pair is never split")
            << QStringList{"abc\U0001F600d\n"} << Lines{line("abc", End::Continued), line("\U0001F600d")};
    }

    void aLongLineComesInPiecesOfAtMostThePieceLength()
    {
        QFETCH(QStringList, chunks);
        QFETCH(Lines, lines);
        LineFramer framer(4);
        Lines framed;
        for (const QString& chunk : chunks)
            framed.append(framer.feed(chunk));
        framed.append(framer.finish());
        QCOMPARE(framed, lines);
    }

    void everySplitOfTheSameTextFramesAlike()
    {
        // Holds each kind of break side by side: CRLF, a lone CR, two CRs before an LF, and an LF
        // followed by a CR.
        const QString text = QStringLiteral("a\r\nb\rc\r\r\nd\n\re");
        LineFramer whole;
        Lines expected = whole.feed(text);
        expected.append(whole.finish());
        // The cut runs from 0 to the full length, both included, so the 13 characters are split in
        // 14 ways, and an empty first or last chunk is tried too.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            LineFramer framer;
            Lines framed = framer.feed(QStringView(text).first(cut));
            framed.append(framer.feed(QStringView(text).sliced(cut)));
            framed.append(framer.finish());
            QCOMPARE(framed, expected);
        }
    }
};

QTEST_GUILESS_MAIN(LineFramerTest)
#include "tst_LineFramer.moc"
