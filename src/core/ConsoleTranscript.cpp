/*
 * Holds a growing text and reports each change by two signals: first what changed, then the
 * general consoleOutputChanged. Text and revision are updated before either signal, so slots read
 * the new state. A call that would change nothing leaves the revision alone and emits nothing.
 */
#include "core/ConsoleTranscript.h"

ConsoleTranscript::ConsoleTranscript(QObject* parent)
    : QObject(parent)
{}

void ConsoleTranscript::setConsoleOutput(const QString& value)
{
    if (m_consoleOutput == value)
        return;
    m_consoleOutput = value;
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputReplaced();
    Q_EMIT consoleOutputChanged();
}

void ConsoleTranscript::appendConsoleOutput(const QString& tail)
{
    if (tail.isEmpty())
        return;
    m_consoleOutput += tail;
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputAppended(tail);
    Q_EMIT consoleOutputChanged();
}

void ConsoleTranscript::replaceConsoleOutputTail(qsizetype from, const QString& tail)
{
    Q_ASSERT(from >= 0 && from <= m_consoleOutput.size());
    // With nothing to remove, views are told of a plain append.
    if (from == m_consoleOutput.size()) {
        appendConsoleOutput(tail);
        return;
    }
    const QString removedTail = m_consoleOutput.sliced(from);
    if (removedTail == tail)
        return;
    // Truncating keeps the buffer, so a redrawn line costs its own length, not the transcript's.
    m_consoleOutput.truncate(from);
    m_consoleOutput += tail;
    ++m_consoleOutputRevision;
    Q_EMIT consoleOutputTailReplaced(from, removedTail);
    Q_EMIT consoleOutputChanged();
}
