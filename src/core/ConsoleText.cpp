#include "core/ConsoleText.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>

namespace ConsoleText {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Where the text is left once `drop` characters are taken off both ends: [begin, end).
template <typename Predicate> std::pair<qsizetype, qsizetype> trimmedBounds(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return {begin, end};
}

template <typename Predicate> QString trimmedBy(QStringView text, Predicate drop)
{
    const auto [begin, end] = trimmedBounds(text, drop);
    return text.sliced(begin, end - begin).toString();
}

bool isComma(QChar c)
{
    return QStringView(u",\u060C\u3001\uFF0C\uFE50\uFE51").contains(c);
}

bool isZoneFrame(QChar c)
{
    return isBlank(c) || isComma(c);
}

bool isOpening(QChar c)
{
    return c.category() == QChar::Punctuation_Open;
}

bool isClosing(QChar c)
{
    return c.category() == QChar::Punctuation_Close;
}

// Marks the characters of a QLocale format that are literal text in quotes, the quotes included.
QList<bool> quotedMask(QStringView format)
{
    QList<bool> quoted(format.size());
    bool inside = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const bool quote = format[i] == u'\'';
        if (quote)
            inside = !inside;
        quoted[i] = inside || quote;
    }
    return quoted;
}

// Removes the first time-zone field (an unquoted run of 't') with what only frames it: the blanks and
// commas beside it and the brackets around it, as in "H:mm:ss (t)" or "HH:mm:ss, t". Returns false
// when the format has no zone left.
bool removeTimeZone(QString& format)
{
    const QList<bool> quoted = quotedMask(format);
    const auto unquotedIs = [&](qsizetype i, bool (*test)(QChar)) {
        return i >= 0 && i < format.size() && !quoted[i] && test(format[i]);
    };
    const auto isZone = [](QChar c) { return c == u't'; };
    qsizetype begin = 0;
    while (begin < format.size() && !unquotedIs(begin, isZone))
        ++begin;
    if (begin == format.size())
        return false;
    qsizetype end = begin;
    while (unquotedIs(end, isZone))
        ++end;
    for (;;) {
        while (unquotedIs(begin - 1, isZoneFrame))
            --begin;
        while (unquotedIs(end, isZoneFrame))
            ++end;
        if (!unquotedIs(begin - 1, isOpening) || !unquotedIs(end, isClosing))
            break;
        --begin;
        ++end;
    }
    // A zone between two fields leaves one of its blanks behind so they stay apart.
    const QStringView removed = QStringView(format).sliced(begin, end - begin);
    const auto blank = std::find_if(removed.begin(), removed.end(), isBlank);
    const bool between = begin > 0 && end < format.size();
    format.replace(begin, end - begin, between && blank != removed.end() ? QString(*blank) : QString());
    return true;
}

// Qt prints CLDR's flexible day period 'B' (zh_TW) as a letter; its AM/PM text is the nearest it knows.
QString withDayPeriodQtKnows(QString format)
{
    const QList<bool> quoted = quotedMask(format);
    for (qsizetype i = format.size() - 1; i >= 0; --i) {
        if (!quoted[i] && format[i] == u'B')
            format.replace(i, 1, QStringLiteral("AP"));
    }
    return format;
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
    QString format = locale.timeFormat(QLocale::LongFormat);
    while (removeTimeZone(format)) {
    }
    return withDayPeriodQtKnows(format);
}

} // namespace ConsoleText
