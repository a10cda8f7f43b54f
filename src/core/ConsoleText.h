#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// The console's text rules, free of any state or clock so they can be tested directly.
namespace ConsoleText {

// The newline set: U+000A..U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(QChar c);

// Removes spaces (Unicode Zs) and tabs at both ends; line breaks stay.
QString trimmedOfBlanks(QStringView text);

// Removes the newline set (U+000A..U+000D, U+0085, U+2028, U+2029) at both ends; blanks stay.
QString trimmedOfLineBreaks(QStringView text);

// Counts user-perceived characters, but stops once the count reaches `limit`.
qsizetype graphemeCountUpTo(QStringView text, qsizetype limit);

// What goes before `text` in its entry: "[time] ", or nothing for a progress bar; no value for a
// short text, which is appended as it is, without a line break.
std::optional<QString> entryPrefixFor(QStringView text, const QString& timeOfDay);

// What appendToConsole adds to the transcript for `text` logged at `timeOfDay`.
QString entryFor(const QString& text, const QString& timeOfDay);

// Text whose lines have been redrawn, as a terminal leaves it.
struct Redrawn
{
    QString text;
    bool lastLineRedrawn{false};
};

// Keeps the final state of every line redrawn by a lone carriage return (one not followed by a
// line feed): what follows the last such return that has text after it. A return that ends `text`
// is kept, since the next piece of output may bring its line feed.
Redrawn applyRedraws(QStringView text);

// The locale's long time format without its time-zone part and the brackets, commas and blanks that
// only framed it: en_US gives "h:mm:ss AP", ca_ES "H:mm:ss" (not "H:mm:ss ()").
QString timeOfDayFormat(const QLocale& locale);

} // namespace ConsoleText
