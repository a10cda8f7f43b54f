#include "ChunkedInput.h"
#include "FuzzCheck.h"
#include "TerminalReference.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "core/ConsoleTranscript.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// A trimming keeps one stretch of the text and drops only what it trims, at both ends.
template <typename Dropped> void checkTrimmed(const QString& text, const QString& trimmed, Dropped dropped)
{
    FUZZ_CHECK(trimmed.size() <= text.size());
    if (trimmed.isEmpty()) {
        for (const QChar c : text)
            FUZZ_CHECK(dropped(c));
        return;
    }
    FUZZ_CHECK(!dropped(trimmed.front()) && !dropped(trimmed.back()));
    const qsizetype begin = text.indexOf(trimmed);
    FUZZ_CHECK(begin >= 0);
    for (qsizetype i = 0; i < begin; ++i)
        FUZZ_CHECK(dropped(text[i]));
    for (qsizetype i = begin + trimmed.size(); i < text.size(); ++i)
        FUZZ_CHECK(dropped(text[i]));
}

// Every user-perceived character of the whole text, counted without a limit.
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The lines a transcript shows, each without the time stamp `stamp` at its start.
QStringList shownLines(const QString& transcript, const QString& stamp)
{
    QStringList lines = transcript.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (!stamp.isEmpty() && line.startsWith(stamp))
            line.remove(0, stamp.size());
    }
    return lines;
}

// The stream fed to a console in the chunks the fuzzer chose.
QString transcriptOf(const QString& text, const QList<qsizetype>& chunks, ConsoleLog::Stamps stamps)
{
    ConsoleTranscript state;
    ConsoleLog console(state, [] { return QTime(15, 7, 42); });
    ConsoleLog::Stream stream = console.openStream(stamps);
    qsizetype at = 0;
    for (const qsizetype chunk : chunks) {
        console.appendStreamed(stream, QStringView(text).sliced(at, chunk));
        at += chunk;
    }
    console.endStream(stream);
    return state.consoleOutput();
}

} // namespace

// A tool's output on its way into the console, in chunks the fuzzer chooses: the trimmings, the grapheme
// count and the entry rules of one text, and the stream as the console shows it, against the lines a
// terminal leaves (tests/support/TerminalReference.h). An entry is the text itself when it is short
// (under three user-perceived characters once blanks are trimmed), or it with a line break, with a time
// stamp in front unless it is a progress bar.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChunkedInput input(data, size);
    const QString text = QString::fromUtf8(input.stream());

    for (const QChar c : text)
        FUZZ_CHECK(ConsoleText::isLineBreak(c) == isLineBreak(c));
    const QString withoutBlanks = ConsoleText::trimmedOfBlanks(text);
    checkTrimmed(text, withoutBlanks, isBlank);
    const QString withoutBreaks = ConsoleText::trimmedOfLineBreaks(text);
    checkTrimmed(text, withoutBreaks, isLineBreak);

    // The count stops at its limit, and reading only the start of a long text changes no count.
    const qsizetype graphemes = graphemeCount(text);
    FUZZ_CHECK(graphemes <= text.size() && (graphemes > 0) == !text.isEmpty());
    for (const qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(70), text.size() + 1})
        FUZZ_CHECK(ConsoleText::graphemeCountUpTo(text, limit) == std::min(graphemes, limit));

    const QString time = QStringLiteral("3:07:42 PM");
    const bool isShort = graphemeCount(withoutBlanks) < 3;
    const bool isProgressBar = text.contains(u'|') && text.contains(u'#');
    const std::optional<QString> prefix = ConsoleText::entryPrefixFor(text, time);
    FUZZ_CHECK(prefix.has_value() == !isShort);
    if (prefix)
        FUZZ_CHECK(*prefix == (isProgressBar ? QString() : u'[' + time + QStringLiteral("] ")));
    const QString entry = ConsoleText::entryFor(text, time);
    FUZZ_CHECK(entry == (prefix ? *prefix + text + u'\n' : text));

    // However it is cut, the stream shows the lines a terminal shows, and stamps stand only at line
    // starts (a text that spells a stamp itself is left out of the tool runner's checks).
    const QList<qsizetype> chunks = input.chunksOf(text.size());
    const QStringList terminal = terminalLines(text);
    const QString stamp = QLocale().toString(QTime(15, 7, 42), ConsoleText::timeOfDayFormat(QLocale()));
    for (const ConsoleLog::Stamps stamps : {ConsoleLog::Stamps::PerEntry, ConsoleLog::Stamps::None}) {
        const QString transcript = transcriptOf(text, chunks, stamps);
        FUZZ_CHECK(transcript.isEmpty() || transcript.endsWith(u'\n'));
        if (stamps == ConsoleLog::Stamps::None) {
            FUZZ_CHECK(shownLines(transcript, QString()) == terminal);
        } else if (!text.contains(stamp)) {
            const QStringList shown = shownLines(transcript, u'[' + stamp + QStringLiteral("] "));
            FUZZ_CHECK(shown == terminal);
            FUZZ_CHECK(!shown.join(u'\n').contains(stamp));
        }
    }

    // An entry shown once more keeps each line's final state: what a terminal shows of it is unchanged.
    const ConsoleText::Redrawn applied = ConsoleText::applyRedraws(text);
    FUZZ_CHECK(terminalLines(applied.text) == terminal);
    FUZZ_CHECK(applied.text.size() <= text.size());
    FUZZ_CHECK(ConsoleText::applyRedraws(applied.text).text == applied.text);
    return 0;
}
