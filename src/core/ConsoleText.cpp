#include "core/ConsoleText.h"

#include <QTextBoundaryFinder>

namespace ConsoleText {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

template <typename Predicate>
QString trimmedBy(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// One line without its line feed: what follows its last carriage return with text after it.
QStringView finalStateOf(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0) {
        const qsizetype begin = line.lastIndexOf(u'\r', end - 1) + 1;
        if (begin < end)
            return line.sliced(begin, end - begin);
        end = begin - 1;
    }
    return {};
}

} // namespace

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QString trimmedOfBlanks(QStringView text)
{
    return trimmedBy(text, isBlank);
}

QString trimmedOfLineBreaks(QStringView text)
{
    return trimmedBy(text, isLineBreak);
}

qsizetype graphemeCountUpTo(QStringView text, qsizetype limit)
{
    // Only the start matters, and a boundary finder reads all the text it is given: a chunk of
    // tool output can be megabytes. Boundaries inside a prefix are those of the whole text.
    constexpr qsizetype prefixLength = 64;
    if (text.size() > prefixLength) {
        const qsizetype inPrefix = graphemeCountUpTo(text.first(prefixLength), limit + 1);
        if (inPrefix > limit)
            return limit;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<QString> entryPrefixFor(QStringView text, const QString& timeOfDay)
{
    constexpr qsizetype shortTextLimit = 3;
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (graphemeCountUpTo(text.sliced(begin, end - begin), shortTextLimit) < shortTextLimit)
        return std::nullopt;
    const bool isProgressBar = text.contains(u'|') && text.contains(u'#');
    if (isProgressBar)
        return QString();
    return u'[' + timeOfDay + QStringLiteral("] ");
}

QString entryFor(const QString& text, const QString& timeOfDay)
{
    const std::optional<QString> prefix = entryPrefixFor(text, timeOfDay);
    return prefix ? *prefix + text + u'\n' : text;
}

Redrawn applyRedraws(QStringView text)
{
    const bool endsWithReturn = text.endsWith(u'\r');
    const QStringView body = endsWithReturn ? text.chopped(1) : text;
    if (!body.contains(u'\r'))
        return {text.toString(), false};

    Redrawn result;
    result.text.reserve(body.size() + 1);
    qsizetype lineStart = 0;
    while (true) {
        const qsizetype lineFeed = body.indexOf(u'\n', lineStart);
        QStringView line = body.sliced(lineStart, (lineFeed < 0 ? body.size() : lineFeed) - lineStart);
        // The return of a "\r\n" belongs to the line break, not to a redraw.
        const bool endsWithLineBreakReturn = lineFeed >= 0 && line.endsWith(u'\r');
        if (endsWithLineBreakReturn)
            line.chop(1);
        result.lastLineRedrawn = line.contains(u'\r');
        result.text += finalStateOf(line);
        if (lineFeed < 0)
            break;
        result.text += endsWithLineBreakReturn ? QStringView(u"\r\n") : QStringView(u"\n");
        lineStart = lineFeed + 1;
    }
    if (endsWithReturn)
        result.text += u'\r';
    return result;
}

QString timeOfDayFormat(const QLocale& locale)
{
    // Drop every unquoted 't' (time zone) together with the blanks that separated it.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace ConsoleText
