#pragma once

#include "exec/StreamingProcess.h"

#include <QObject>
#include <QString>

#include <functional>

class ConsoleLog;

// Runs one command line through `bash -c`, its output streamed raw into the console (or not
// captured at all), and reports the exit status or a start failure on the GUI thread.
class ShellRunner : public QObject
{
    Q_OBJECT

public:
    using OutputMode = StreamingProcess::OutputMode;
    using ExitContinuation = std::function<void(int status)>;
    using StartFailureContinuation = std::function<void(const QString& description)>;

    static constexpr const char* defaultShellPath = "/bin/bash";

    explicit ShellRunner(ConsoleLog& console, QString shellPath = QString::fromLatin1(defaultShellPath),
                         QObject* parent = nullptr);

    // Returns at once. Every chunk is logged before `onExit` runs.
    void runShellCommand(const QString& commandLine, OutputMode mode, ExitContinuation onExit,
                         StartFailureContinuation onStartFailure);

private:
    ConsoleLog& m_console;
    QString m_shellPath;
};
