#include "ChunkedInput.h"
#include "FuzzCheck.h"
#include "exec/LineFramer.h"

#include <QString>

namespace {

QList<FramedLine> framedInChunks(const QString& text, const QList<qsizetype>& chunks)
{
    LineFramer framer;
    QList<FramedLine> lines;
    qsizetype at = 0;
    for (const qsizetype chunk : chunks) {
        lines.append(framer.feed(QStringView(text).sliced(at, chunk)));
        at += chunk;
    }
    lines.append(framer.finish());
    return lines;
}

} // namespace

// A tool's decoded output, read in chunks the fuzzer chooses. The lines are the same however the
// output was cut, no line holds a line end, only the last one may end with the stream, and nothing is
// lost: the lines and their ends spell out the output, each "\r\n" as one line break.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChunkedInput input(data, size);
    // Latin-1 keeps one character per byte, so the fuzzer reaches every "\r" and "\n" placement.
    const QString text = QString::fromLatin1(input.stream());
    const QList<FramedLine> lines = framedInChunks(text, input.chunksOf(text.size()));

    FUZZ_CHECK(lines == framedInChunks(text, {text.size()}));
    QString spelled;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const FramedLine& line = lines[i];
        FUZZ_CHECK(!line.text.contains(u'\n') && !line.text.contains(u'\r'));
        FUZZ_CHECK(line.end != FramedLine::End::EndOfStream || i == lines.size() - 1);
        spelled += line.text;
        if (line.end == FramedLine::End::LineBreak)
            spelled += u'\n';
        else if (line.end == FramedLine::End::Redraw)
            spelled += u'\r';
    }
    FUZZ_CHECK(spelled == QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return 0;
}
