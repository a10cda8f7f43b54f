/*
 * Passes a command line to the shell as the single argument after -c and forwards both output
 * channels, undivided, to the console log.
 */
#include "exec/ShellRunner.h"

#include "core/ConsoleLog.h"

ShellRunner::ShellRunner(ConsoleLog& console, QString shellPath, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_shellPath(std::move(shellPath))
{
}

void ShellRunner::runShellCommand(const QString& commandLine, OutputMode mode, ExitContinuation onExit,
                                  StartFailureContinuation onStartFailure)
{
    auto onChunk = [this](StreamingProcess::Channel, const QString& text) { m_console.appendRawOutput(text); };
    // The run is a child of this runner, so destroying the runner mid-run also ends the shell.
    auto* run = new StreamingProcess(m_shellPath, {QStringLiteral("-c"), commandLine}, mode,
                                     {onChunk, std::move(onExit), std::move(onStartFailure)}, this);
    run->start();
}
