/*
 * Turns one shell command line at a time into a ProcessRun and sends its outcome down one of three
 * ways: the exit continuation, the start-failure continuation or the callback that ends the chain.
 * The handler empties m_run before it calls any of them, so a continuation may start the next
 * step.
 */
#include "toolchain/InstallStepRunner.h"

#include "toolchain/ShellLauncher.h"

InstallStepRunner::InstallStepRunner(const ShellLauncher& shell, RunLimits limits, ChainEnd onChainEnded)
    : m_shell(shell)
    , m_limits(limits)
    , m_onChainEnded(std::move(onChainEnded))
{}

void InstallStepRunner::run(const QString& commandLine, ExitContinuation onExit,
                            StartFailureContinuation onStartFailure)
{
    // The assignment destroys a run still held here, so a step is started only when isRunning() is
    // false.
    m_run = m_shell.start(commandLine, m_limits);
    QObject::connect(m_run.get(), &ProcessRun::finished, m_run.get(),
                     [this, onExit = std::move(onExit),
                      onStartFailure = std::move(onStartFailure)](const RunOutcome& outcome) {
                         // The next step may start from the continuation: this one is no longer running.
                         const std::unique_ptr<ProcessRun> finished = std::move(m_run);
                         switch (outcome.kind) {
                         case RunOutcome::Kind::Cancelled:
                         case RunOutcome::Kind::TimedOut:
                             m_onChainEnded(outcome);
                             return;
                         case RunOutcome::Kind::FailedToStart:
                             onStartFailure(outcome.reason);
                             return;
                         default:
                             onExit(outcome.status());
                         }
                     });
}

bool InstallStepRunner::cancel()
{
    // Between steps m_run is null: false tells the caller that no outcome will follow from here.
    if (!m_run)
        return false;
    m_run->cancel();
    return true;
}
