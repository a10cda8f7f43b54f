#pragma once

#include "exec/ProcessRun.h"

#include <QString>
#include <functional>
#include <memory>

class ShellLauncher;

// Runs the shell steps of an installation, one at a time. A step that ran hands its exit status on,
// one that could not start hands on why; a step cancelled or out of time ends the whole chain, so the
// installers say how the chain ended in one place each.
class InstallStepRunner
{
public:
    using ExitContinuation = std::function<void(int status)>;
    using StartFailureContinuation = std::function<void(const QString& description)>;
    // The chain ended early: `outcome` is a cancel or a time-out.
    using ChainEnd = std::function<void(const RunOutcome& outcome)>;

    InstallStepRunner(const ShellLauncher& shell, RunLimits limits, ChainEnd onChainEnded);
    // The running step's handler refers to this runner.
    InstallStepRunner(const InstallStepRunner&) = delete;
    InstallStepRunner& operator=(const InstallStepRunner&) = delete;

    void run(const QString& commandLine, ExitContinuation onExit, StartFailureContinuation onStartFailure);
    bool isRunning() const { return m_run != nullptr; }
    // Cancels the running step, which then ends the chain; false when no step runs.
    bool cancel();
    const RunLimits& limits() const { return m_limits; }

private:
    const ShellLauncher& m_shell;
    RunLimits m_limits;
    ChainEnd m_onChainEnded;
    std::unique_ptr<ProcessRun> m_run;
};
