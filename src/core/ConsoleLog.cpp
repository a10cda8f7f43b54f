#include "core/ConsoleLog.h"

#include "core/ConsoleText.h"
#include "core/WindowState.h"

#include <QLocale>

ConsoleLog::ConsoleLog(WindowState& state, Clock clock)
    : m_state(state)
    , m_clock(std::move(clock))
{
}

void ConsoleLog::appendToConsole(const QString& text)
{
    const QLocale locale;
    const QString timeOfDay = locale.toString(m_clock(), ConsoleText::timeOfDayFormat(locale));
    m_state.appendConsoleOutput(ConsoleText::entryFor(text, timeOfDay));
}

void ConsoleLog::appendRawOutput(const QString& text)
{
    m_state.appendConsoleOutput(ConsoleText::rawEntryFor(text));
}
