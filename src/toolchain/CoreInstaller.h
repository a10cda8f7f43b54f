#pragma once

#include "exec/ProcessRun.h"

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>

class ConsoleLog;
class ShellLauncher;
class WindowState;

// Installs, or uninstalls and installs again, the Arduino AVR core through arduino-cli. Only the
// install step decides the outcome; a failed index update or uninstall is reported and the chain
// goes on. Cancelling or running out of time ends the whole chain.
class CoreInstaller
{
    Q_DECLARE_TR_FUNCTIONS(CoreInstaller)

public:
    CoreInstaller(WindowState& state, ConsoleLog& console, const ShellLauncher& shell, RunLimits limits);

    void installAvrCore();
    void runCoreInstall();
    void reinstallAvrCore();
    // Stops the running step and the rest of the chain.
    void cancel();

private:
    using ExitContinuation = std::function<void(int status)>;
    using StartFailureContinuation = std::function<void(const QString& description)>;

    // Runs one step of the chain; a cancelled or timed-out step ends the chain instead.
    void runStep(const QString& arguments, ExitContinuation onExit, StartFailureContinuation onStartFailure);
    // The tool path quoted for the shell, followed by `arguments`.
    static QString toolCommand(const QString& arguments);
    void endChain(const RunOutcome& outcome);
    void raiseError(const QString& message);

    WindowState& m_state;
    ConsoleLog& m_console;
    const ShellLauncher& m_shell;
    RunLimits m_limits;
    std::unique_ptr<ProcessRun> m_run;
};
