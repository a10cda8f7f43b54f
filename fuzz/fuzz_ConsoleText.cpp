#include "FuzzCheck.h"
#include "core/ConsoleText.h"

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

// The text as a terminal leaves it, worked out line by line: a line ("\n" or "\r\n" ends one) keeps
// its last piece between carriage returns that holds any text; a return at the very end stays.
QString redrawnByHand(const QString& text, bool* lastLineRedrawn)
{
    const bool endsWithReturn = text.endsWith(u'\r');
    const QString body = endsWithReturn ? text.chopped(1) : text;
    const QStringList lines = body.split(u'\n');
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const bool last = i == lines.size() - 1;
        const bool crlf = !last && line.endsWith(u'\r');
        if (crlf)
            line.chop(1);
        *lastLineRedrawn = line.contains(u'\r');
        const QStringList pieces = line.split(u'\r');
        for (qsizetype p = pieces.size() - 1; p >= 0; --p) {
            if (!pieces[p].isEmpty()) {
                result += pieces[p];
                break;
            }
        }
        if (!last)
            result += crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    return endsWithReturn ? result + u'\r' : result;
}

} // namespace

// A chunk of a tool's output on its way into the console: the trimmings, the grapheme count, the entry
// rules and the redrawing of lines. An entry is the text itself when it is short (under three
// user-perceived characters once blanks are trimmed), or it with a line break, with a time stamp in
// front unless it is a progress bar. Redrawn text keeps each line's final state and nothing else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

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

    bool lastLineRedrawn = false;
    const QString redrawn = redrawnByHand(text, &lastLineRedrawn);
    const ConsoleText::Redrawn applied = ConsoleText::applyRedraws(text);
    FUZZ_CHECK(applied.text == redrawn);
    FUZZ_CHECK(applied.lastLineRedrawn == lastLineRedrawn);
    FUZZ_CHECK(applied.text.size() <= text.size());
    FUZZ_CHECK(ConsoleText::applyRedraws(applied.text).text == applied.text);
    return 0;
}
