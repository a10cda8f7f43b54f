#include "core/ConsoleText.h"

#include <QTextBoundaryFinder>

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
