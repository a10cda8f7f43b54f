#include "core/ConsoleText.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace ConsoleText {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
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

} // namespace

QString trimmedOfBlanks(QStringView text)
{
    return trimmedBy(text, isBlank);
}

QString trimmedOfLineBreaks(QStringView text)
{
    return trimmedBy(text, isLineBreak);
}

qsizetype graphemeCountUpTo(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString entryFor(const QString& text, const QString& timeOfDay)
{
    constexpr qsizetype shortTextLimit = 3;
    if (graphemeCountUpTo(trimmedOfBlanks(text), shortTextLimit) < shortTextLimit)
        return text;
    const bool isProgressBar = text.contains(u'|') && text.contains(u'#');
    if (isProgressBar)
        return text + u'\n';
    return u'[' + timeOfDay + QStringLiteral("] ") + text + u'\n';
}

QString rawEntryFor(const QString& text)
{
    const QString trimmed = trimmedOfLineBreaks(text);
    return trimmed.isEmpty() ? QString() : trimmed + u'\n';
}

QString timeOfDayFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    while (removeTimeZone(format)) {
    }
    return withDayPeriodQtKnows(format);
}

} // namespace ConsoleText
