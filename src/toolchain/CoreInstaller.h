#pragma once

#include "exec/ProcessRun.h"
#include "toolchain/InstallStepRunner.h"

#include <QObject>
#include <QString>

class ConsoleLog;
class ShellLauncher;

// Installs, or uninstalls and installs again, the Arduino AVR core through arduino-cli. Only the
// install step decides the outcome; a failed index update or uninstall is reported and the chain
// goes on. Cancelling or running out of time ends the whole chain.
class CoreInstaller : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Installed,
        Failed,
        Cancelled,
        TimedOut,
    };
    Q_ENUM(Outcome)

    CoreInstaller(ConsoleLog& console, const ShellLauncher& shell, RunLimits limits,
                  QObject* parent = nullptr);

    void installAvrCore();
    void runCoreInstall();
    void reinstallAvrCore();
    // Stops the running step and the rest of the chain.
    void cancel();
    // From the chain's first step to its end: a reinstall is one chain.
    bool isInstalling() const { return m_installing; }

Q_SIGNALS:
    void installingChanged(bool installing);
    // What the operator is told about a chain that failed or timed out, before the chain ends.
    void failed(const QString& message);
    // The chain is over, right after installing went down.
    void finished(CoreInstaller::Outcome outcome);

private:
    // The tool path quoted for the shell, followed by `arguments`.
    static QString toolCommand(const QString& arguments);
    void runStep(const QString& arguments, InstallStepRunner::ExitContinuation onExit,
                 InstallStepRunner::StartFailureContinuation onStartFailure);
    // The install chain, which a reinstall goes on to.
    void startInstall();
    void endChain(const RunOutcome& outcome);
    void finish(Outcome outcome);
    void setInstalling(bool installing);

    ConsoleLog& m_console;
    InstallStepRunner m_steps;
    bool m_installing = false;
};
