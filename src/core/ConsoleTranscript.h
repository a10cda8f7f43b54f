#pragma once

#include <QObject>
#include <QString>

// One console transcript: a growing text with change signals, so a view can take each change without
// reading everything again. The window has one, and every upload among several has its own. Only the
// GUI thread touches it.
class ConsoleTranscript : public QObject
{
    Q_OBJECT

public:
    explicit ConsoleTranscript(QObject* parent = nullptr);

    const QString& consoleOutput() const { return m_consoleOutput; }
    // Counts every change of the transcript, so a writer can tell whether its last line is still
    // the one it wrote.
    quint64 consoleOutputRevision() const { return m_consoleOutputRevision; }

    // The transcript grows at its end; a line being redrawn replaces the transcript's tail from
    // its start; an installation replaces it whole.
    void setConsoleOutput(const QString& value);
    void appendConsoleOutput(const QString& tail);
    void replaceConsoleOutputTail(qsizetype from, const QString& tail);

Q_SIGNALS:
    void consoleOutputChanged();
    void consoleOutputAppended(const QString& tail);
    // The text from `from` on was `removedTail` and is now consoleOutput().sliced(from).
    void consoleOutputTailReplaced(qsizetype from, const QString& removedTail);
    void consoleOutputReplaced();

private:
    QString m_consoleOutput;
    quint64 m_consoleOutputRevision{0};
};
