/*
 * Drives arduino-cli through a chain of shell commands, in which each step's callbacks start the
 * next step or end the chain. A reinstall runs the uninstall, then joins the plain install at the
 * index update, which leads on to the core install. The step runner hands a cancelled or timed out
 * run to endChain instead, so the step callbacks deal only with exit statuses and failed starts.
 * Both routes end in finish, which lowers the installing flag and reports the outcome.
 */
#include "toolchain/CoreInstaller.h"

#include "core/ConsoleLog.h"
#include "exec/ShellQuoting.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolLocation.h"
#include "toolchain/ShellLauncher.h"

CoreInstaller::CoreInstaller(ConsoleLog& console, const ShellLauncher& shell, RunLimits limits,
                             QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_steps(shell, limits, [this](const RunOutcome& outcome) { endChain(outcome); })
{}

// Both continuations are moved into the runner. Those passed in here capture this object and carry
// the chain on, so a new step must start the next one or call finish in each of them, or the
// installing flag stays up.
void CoreInstaller::runStep(const QString& arguments, InstallStepRunner::ExitContinuation onExit,
                            InstallStepRunner::StartFailureContinuation onStartFailure)
{
    m_steps.run(toolCommand(arguments), std::move(onExit), std::move(onStartFailure));
}

void CoreInstaller::cancel()
{
    // Lowers no flag and emits nothing here: that is done in endChain, once the runner reports the
    // cancelled outcome.
    m_steps.cancel();
}

void CoreInstaller::endChain(const RunOutcome& outcome)
{
    m_console.appendToConsole(QString());
    // A cancel ends with finished alone, without failed. Any other kind of outcome that gets here
    // is told as a timeout.
    if (outcome.kind == RunOutcome::Kind::Cancelled) {
        m_console.appendToConsole(tr("✗ AVR Core installation cancelled"));
        finish(Outcome::Cancelled);
        return;
    }
    m_console.appendToConsole(tr("✗ AVR Core installation timed out"));
    Q_EMIT failed(tr("Installing the AVR core was stopped: arduino-cli %1. "
                     "Check the network connection and try again.")
                      .arg(timeLimitText(outcome, m_steps.limits())));
    finish(Outcome::TimedOut);
}

QString CoreInstaller::toolCommand(const QString& arguments)
{
    // Only the path is quoted, so a space in it does not split the command. The arguments reach
    // the shell as they stand and must already be valid shell text.
    return shellQuoted(ToolLocation::arduinoCliPath()) + u' ' + arguments;
}

void CoreInstaller::installAvrCore()
{
    setInstalling(true);
    startInstall();
}

void CoreInstaller::startInstall()
{
    m_console.appendToConsole(tr("\n=== Installing Arduino AVR Core ==="));
    m_console.appendToConsole(tr("Updating package index..."));
    m_console.appendToConsole(QString());
    runStep(
        QStringLiteral("core update-index"),
        [this](int status) {
            m_console.appendToConsole(QString());
            // The status picks only the message: the core install follows either way.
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

// Leaves the installing flag alone and relies on the caller to have raised it.
void CoreInstaller::runCoreInstall()
{
    runStep(
        QStringLiteral("core install arduino:avr"),
        [this](int status) {
            m_console.appendToConsole(QString());
            if (status != 0) {
                m_console.appendToConsole(tr("✗ AVR Core installation failed"));
                Q_EMIT failed(tr("Failed to install AVR core. Please try again or install manually using:\n"
                                 "arduino-cli core install arduino:avr"));
                finish(Outcome::Failed);
                return;
            }
            m_console.appendToConsole(tr("✓ AVR Core installation complete!"));
            m_console.appendToConsole(tr("You can now upload firmware to Arduino boards."));
            finish(Outcome::Installed);
        },
        [this](const QString& description) {
            m_console.appendToConsole(tr("Error installing AVR core: ") + description);
            Q_EMIT failed(tr("Installation failed: ") + description);
            finish(Outcome::Failed);
        });
}

void CoreInstaller::reinstallAvrCore()
{
    // Raised before the uninstall and kept up through startInstall, so the whole reinstall shows
    // as one stretch of installing.
    setInstalling(true);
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
            startInstall();
        },
        [this](const QString& description) {
            m_console.appendToConsole(tr("Error uninstalling: ") + description);
            m_console.appendToConsole(tr("Trying fresh installation anyway..."));
            startInstall();
        });
}

void CoreInstaller::finish(Outcome outcome)
{
    // The flag goes down first, so a slot on finished can start a new chain at once. In the other
    // order, this call would lower the flag that the new chain had just raised.
    setInstalling(false);
    Q_EMIT finished(outcome);
}

void CoreInstaller::setInstalling(bool installing)
{
    if (installing == m_installing)
        return;
    // Stored before the signal, so a slot that asks isInstalling() gets the new value.
    m_installing = installing;
    Q_EMIT installingChanged(installing);
}
