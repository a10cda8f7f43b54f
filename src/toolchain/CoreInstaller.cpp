/*
 * Runs arduino-cli core commands as a chain of asynchronous steps, where the callbacks of one step
 * start the next. runStep() keeps the current process in m_run, and its finished signal either
 * ends the chain or calls one of the two continuations. The installing flag goes up in
 * installAvrCore() or reinstallAvrCore() and comes down in endChain() or in the callbacks of the
 * install step. A new way out of the chain has to clear it too, or the window stays in its
 * installing state.
 */
#include "toolchain/CoreInstaller.h"

#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ShellQuoting.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolLocation.h"
#include "toolchain/ShellLauncher.h"

CoreInstaller::CoreInstaller(WindowState& state, ConsoleLog& console, const ShellLauncher& shell,
                             RunLimits limits)
    : m_state(state)
    , m_console(console)
    , m_shell(shell)
    , m_limits(limits)
{}

// Call it only while no step is running: m_run holds a single process, and assigning a new one
// destroys the old. The connection is made after the launch, so it counts on finished not being
// emitted from within start().
void CoreInstaller::runStep(const QString& arguments, ExitContinuation onExit,
                            StartFailureContinuation onStartFailure)
{
    m_run = m_shell.start(toolCommand(arguments), m_limits);
    // This class is no QObject, so the run itself is the context; the connection goes away with
    // it.
    QObject::connect(m_run.get(), &ProcessRun::finished, m_run.get(),
                     [this, onExit = std::move(onExit),
                      onStartFailure = std::move(onStartFailure)](const RunOutcome& outcome) {
                         // Empties m_run before a continuation runs, because that may start the
                         // next step and fill m_run again. The local destroys the finished run
                         // when the handler returns.
                         const std::unique_ptr<ProcessRun> finished = std::move(m_run);
                         switch (outcome.kind) {
                         case RunOutcome::Kind::Cancelled:
                         case RunOutcome::Kind::TimedOut:
                             endChain(outcome);
                             return;
                         case RunOutcome::Kind::FailedToStart:
                             onStartFailure(outcome.reason);
                             return;
                         default:
                             // A non-zero status also lands here: whether it counts as a failure
                             // is up to the continuation.
                             onExit(outcome.status());
                         }
                     });
}

void CoreInstaller::cancel()
{
    // Without a running step there is nothing to do. Otherwise the flag is not cleared here but in
    // endChain(), once finished reports the cancellation.
    if (m_run)
        m_run->cancel();
}

void CoreInstaller::endChain(const RunOutcome& outcome)
{
    m_console.appendToConsole(QString());
    // runStep() calls this for two kinds only, so the other branch is the timeout. Just that one
    // raises an error; a cancellation leaves a console line.
    if (outcome.kind == RunOutcome::Kind::Cancelled) {
        m_console.appendToConsole(tr("✗ AVR Core installation cancelled"));
    } else {
        m_console.appendToConsole(tr("✗ AVR Core installation timed out"));
        raiseError(tr("Installing the AVR core was stopped: arduino-cli %1. "
                      "Check the network connection and try again.")
                       .arg(timeLimitText(outcome, m_limits)));
    }
    m_state.setIsInstallingCore(false);
}

QString CoreInstaller::toolCommand(const QString& arguments)
{
    // Only the path is quoted. The arguments reach the shell as they are, so "core update-index"
    // splits into two words, and text from outside would need quoting first.
    return shellQuoted(ToolLocation::arduinoCliPath()) + u' ' + arguments;
}

void CoreInstaller::installAvrCore()
{
    m_state.setIsInstallingCore(true);
    m_console.appendToConsole(tr("\n=== Installing Arduino AVR Core ==="));
    m_console.appendToConsole(tr("Updating package index..."));
    m_console.appendToConsole(QString());
    runStep(
        QStringLiteral("core update-index"),
        [this](int status) {
            m_console.appendToConsole(QString());
            // The status changes only the message: with 0 or 1 alike, the install step follows.
            if (status != 0) {
                m_console.appendToConsole(tr("Warning: Index update failed, trying installation anyway..."));
            } else {
                m_console.appendToConsole(tr("Index updated. Installing AVR core..."));
                m_console.appendToConsole(tr("This will take 1-2 minutes..."));
            }
            m_console.appendToConsole(QString());
            runCoreInstall();
        },
        [this](const QString& description) {
            m_console.appendToConsole(tr("Error updating index: ") + description);
            m_console.appendToConsole(tr("Trying installation anyway..."));
            runCoreInstall();
        });
}

// The last step, and the one that decides the outcome. Both callbacks must clear the installing
// flag, since no later step would.
void CoreInstaller::runCoreInstall()
{
    runStep(
        QStringLiteral("core install arduino:avr"),
        [this](int status) {
            m_console.appendToConsole(QString());
            if (status != 0) {
                m_console.appendToConsole(tr("✗ AVR Core installation failed"));
                raiseError(tr("Failed to install AVR core. Please try again or install manually using:\n"
                              "arduino-cli core install arduino:avr"));
            } else {
                m_console.appendToConsole(tr("✓ AVR Core installation complete!"));
                m_console.appendToConsole(tr("You can now upload firmware to Arduino boards."));
            }
            m_state.setIsInstallingCore(false);
        },
        [this](const QString& description) {
            m_console.appendToConsole(tr("Error installing AVR core: ") + description);
            raiseError(tr("Installation failed: ") + description);
            m_state.setIsInstallingCore(false);
        });
}

// Runs three commands in a row: uninstall, index update, install. The flag is raised here because
// the uninstall comes before installAvrCore(), which sets it again.
void CoreInstaller::reinstallAvrCore()
{
    m_state.setIsInstallingCore(true);
    m_console.appendToConsole(tr("\n=== Reinstalling Arduino AVR Core ==="));
    m_console.appendToConsole(tr("Uninstalling old version..."));
    m_console.appendToConsole(QString());
    // The uninstall's status is not judged: with no core installed it fails, and the tool's own
    // message is already in the console.
    runStep(
        QStringLiteral("core uninstall arduino:avr"),
        [this](int) {
            m_console.appendToConsole(QString());
            m_console.appendToConsole(tr("Old version uninstalled"));
            m_console.appendToConsole(QString());
            installAvrCore();
        },
        [this](const QString& description) {
            m_console.appendToConsole(tr("Error uninstalling: ") + description);
            m_console.appendToConsole(tr("Trying fresh installation anyway..."));
            installAvrCore();
        });
}

void CoreInstaller::raiseError(const QString& message)
{
    // The text goes first, so that whatever reacts to the error flag finds the new message and not
    // the previous one.
    m_state.setErrorMessage(message);
    m_state.setShowError(true);
}
