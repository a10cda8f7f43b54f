#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// The console's text rules, free of any state or clock so they can be tested directly.
namespace ConsoleText {

// Removes spaces (Unicode Zs) and tabs at both ends; line breaks stay.
QString trimmedOfBlanks(QStringView text);

// Removes the newline set (U+000A..U+000D, U+0085, U+2028, U+2029) at both ends; blanks stay.
QString trimmedOfLineBreaks(QStringView text);

// Counts user-perceived characters, but stops once the count reaches `limit`.
qsizetype graphemeCountUpTo(const QString& text, qsizetype limit);

// What appendToConsole adds to the transcript for `text` logged at `timeOfDay`.
QString entryFor(const QString& text, const QString& timeOfDay);

// What appendRawOutput adds for a raw chunk of shell output: empty when nothing is left.
QString rawEntryFor(const QString& text);

// The locale's long time format without its time-zone part and the brackets, commas and blanks that
// only framed it: en_US gives "h:mm:ss AP", ca_ES "H:mm:ss" (not "H:mm:ss ()").
QString timeOfDayFormat(const QLocale& locale);

} // namespace ConsoleText
