#include "ChunkedInput.h"
#include "FuzzCheck.h"
#include "bootcheck/BootLineReader.h"
#include "exec/Utf8StreamDecoder.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

struct Read
{
    QString console;
    QStringList lastLines;
    std::optional<QString> matched;
};

Read readInChunks(const QByteArray& bytes, const QList<qsizetype>& chunks,
                  const QRegularExpression& expression)
{
    BootLineReader reader(expression);
    Read read;
    qsizetype at = 0;
    for (const qsizetype chunk : chunks) {
        read.console += reader.feed(QByteArrayView(bytes).sliced(at, chunk)).console;
        at += chunk;
    }
    read.console += reader.finish().console;
    read.lastLines = reader.lastLines();
    read.matched = reader.matchedLine();
    return read;
}

// The reference: the whole stream decoded at once, split at its line ends, each line as the board's.
QString referenceConsole(const QByteArray& bytes)
{
    Utf8StreamDecoder decoder;
    QString text = decoder.decode(bytes);
    text += decoder.finish();
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Text that ends with a line end leaves an empty piece after it, which is no line.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString console;
    for (QString line : lines) {
        for (QChar& character : line) {
            if (character != u'\t' && (character.unicode() < 0x20 || character.unicode() == 0x7f))
                character = QChar::ReplacementCharacter;
        }
        console += BootLineReader::linePrefix() + line + u'\n';
    }
    return console;
}

} // namespace

// What a board prints, read in the chunks the fuzzer chooses: the console is the reference's (every
// character shown once, each line marked as the board's), however the reads were cut; what is kept of
// the lines is bounded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChunkedInput input(data, size);
    const QByteArray& bytes = input.stream();
    static const QRegularExpression expression(QStringLiteral("^FW-OK"));
    const Read read = readInChunks(bytes, input.chunksOf(bytes.size()), expression);

    FUZZ_CHECK(read.console == referenceConsole(bytes));
    const Read whole = readInChunks(bytes, {bytes.size()}, expression);
    FUZZ_CHECK(read.lastLines == whole.lastLines);
    FUZZ_CHECK(read.matched == whole.matched);
    FUZZ_CHECK(read.lastLines.size() <= BootLineReader::lastLineCount);
    for (const QString& line : read.lastLines)
        FUZZ_CHECK(line.size() <= BootLineReader::maxLineLength && !line.trimmed().isEmpty());
    FUZZ_CHECK(!read.matched || read.matched->startsWith(u"FW-OK"));
    return 0;
}
