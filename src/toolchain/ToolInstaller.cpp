/*
 * Looks for arduino-cli in the home folder and installs it as a chain: create the folder, download
 * the script, compare its digest, run it, look again. File system work goes through inBackground
 * and the shell commands through m_steps; each result is handled by a callback that starts the
 * next link or ends the chain. The object listens to its own signals to keep m_installing and the
 * repeating timer up to date, so every way out of an installation has to emit installationEnded. A
 * failure emits failed before that, a cancel does not.
 */
#include "toolchain/ToolInstaller.h"

#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "exec/ShellQuoting.h"
#include "exec/TimeLimitText.h"
#include "exec/ToolLocation.h"
#include "toolchain/DownloadFailure.h"
#include "toolchain/FileDigest.h"
#include "toolchain/FolderCreation.h"
#include "toolchain/ShellLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// From a successful script to the presence check that judges it.
constexpr int recheckDelayMs = 1000;
} // namespace

ToolInstaller::ToolInstaller(ConsoleLog& console, const ShellLauncher& shell, InstallerSettings settings,
                             RunLimits limits, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_settings(std::move(settings))
    , m_steps(shell, limits, [this](const RunOutcome& outcome) { endInstallationEarly(outcome); })
{
    // The timer repeats. A quiet look that finds nothing emits no signal, so the next tick alone
    // keeps the search going.
    m_lookAgain.setInterval(lookAgainMs);
    connect(&m_lookAgain, &QTimer::timeout, this, &ToolInstaller::lookForMissingTool);
    connect(this, &ToolInstaller::checked, this, [this](bool present) {
        if (present)
            m_lookAgain.stop();
        else
            lookAgain();
    });
    // Connected in the constructor, so the flag is set before handlers that others connect later
    // are called.
    connect(this, &ToolInstaller::installationStarted, this, [this] {
        m_installing = true;
        m_lookAgain.stop();
    });
    // After a success the check is already under way when this starts the timer; its checked(true)
    // stops the timer again.
    connect(this, &ToolInstaller::installationEnded, this, [this] {
        m_installing = false;
        lookAgain();
    });
}

void ToolInstaller::lookAgain()
{
    // Starting an active timer restarts its interval, so a failed check is followed by a full
    // second before the next look.
    if (!m_installing)
        m_lookAgain.start();
}

void ToolInstaller::lookForMissingTool()
{
    // One look at a time: a hung home folder must not pile them up. A check asked for meanwhile answers
    // for itself.
    if (m_looks > 0 || m_installing)
        return;
    // The answer counts only if nothing changed during the look. With m_checks at 3 when it began
    // and 4 when it answers, a check was asked for meanwhile and reports for itself. A miss stays
    // silent, which spares listeners a checked(false) every second.
    lookForTool([this, checks = m_checks](bool present) {
        if (present && checks == m_checks && !m_installing && m_lookAgain.isActive())
            tellPresence(true);
    });
}

void ToolInstaller::lookForTool(std::function<void(bool present)> answered)
{
    // A counter and not a flag: an explicit check does not wait for a quiet look, so two can be
    // under way at once.
    ++m_looks;
    // The home folder may sit on a slow or hung mount: the window must not wait for it.
    inBackground(
        this, [path = ToolLocation::arduinoCliPath()] { return QFileInfo::exists(path); },
        [this, answered = std::move(answered)](bool present) {
            // Lowered before the answer is passed on, so a callback never counts its own finished
            // look as still running.
            --m_looks;
            answered(present);
        });
}

void ToolInstaller::tellPresence(bool present)
{
    Q_EMIT checked(present);
    if (present)
        m_console.appendToConsole(tr("arduino-cli found at ") + ToolLocation::arduinoCliPath());
}

void ToolInstaller::cancel()
{
    // A running step reports its cancellation through the chain-end callback, which ends the
    // installation; ending it here too would emit installationEnded twice.
    if (m_steps.cancel())
        return;
    // Between the download and the script the checksum is being computed: nothing runs, so the
    // chain itself ends. Once the script succeeded there is nothing left to cancel.
    if (m_download)
        endInstallationEarly({RunOutcome::Kind::Cancelled, 0, RunOutcome::Limit::None, {}});
}

void ToolInstaller::endInstallationEarly(const RunOutcome& outcome)
{
    // Makes a digest still being computed stale: its callback captured the former number, for
    // instance 0 against 1 now.
    ++m_attempt;
    // Destroying the QTemporaryDir deletes the folder with the script. The empty pointer also
    // tells cancel() that nothing is left to end.
    m_download.reset();
    m_console.appendToConsole(QString());
    if (outcome.kind == RunOutcome::Kind::Cancelled) {
        m_console.appendToConsole(tr("✗ Installation cancelled"));
        Q_EMIT installationEnded();
        return;
    }
    m_console.appendToConsole(tr("✗ Installation timed out"));
    endInstallationWithError(
        tr("Installation failed: the installer %1").arg(timeLimitText(outcome, m_steps.limits())));
}

void ToolInstaller::checkArduinoCliInstallation()
{
    Q_EMIT checkingStarted();
    // Raised before the look starts, so a quiet look already under way cannot announce the tool a
    // second time.
    ++m_checks;
    lookForTool([this](bool present) { tellPresence(present); });
}

void ToolInstaller::installArduinoCli()
{
    Q_EMIT installationStarted();
    m_console.appendToConsole(tr("Starting arduino-cli installation..."));
    m_console.appendToConsole(tr("This may take a minute..."));
    m_console.appendToConsole(QString());

    // Like the presence check, this touches the home folder, which may sit on a slow or hung mount.
    inBackground(
        this, [folder = ToolLocation::binFolderPath()] { return createFolderPath(folder); },
        [this](const std::optional<QString>& reason) {
            // A value is the reason for a failure; an empty optional means the folder is there,
            // whether it was new or not.
            if (reason) {
                m_console.appendToConsole(tr("Error creating directory: ") + *reason);
                Q_EMIT failed(tr("Failed to create ~/bin directory"));
                Q_EMIT installationEnded();
                return;
            }
            m_console.appendToConsole(tr("Created ~/bin directory"));
            runInstallScript();
        });
}

void ToolInstaller::runInstallScript()
{
    m_download =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vantrel-install-XXXXXX"));
    // The folder is created in the constructor, so a failure shows here, before a path inside it
    // is used.
    if (!m_download->isValid()) {
        handleStartFailure(m_download->errorString());
        return;
    }
    const QString scriptPath = m_download->filePath(QStringLiteral("install.sh"));
    m_console.appendToConsole(tr("Downloading install script from ") + m_settings.installScriptUrl);
    // HTTPS only, and to a file: nothing runs before its checksum is known. --show-error lets
    // curl's reason reach the console despite -s.
    const QString commandLine = QStringLiteral("curl --proto '=https' --tlsv1.2 -fsSL --show-error ") +
                                shellQuoted(m_settings.installScriptUrl) + QStringLiteral(" -o ") +
                                shellQuoted(scriptPath);
    m_steps.run(
        commandLine, [this, scriptPath](int status) { handleDownloadExit(status, scriptPath); },
        [this](const QString& description) { handleStartFailure(description); });
}

void ToolInstaller::handleDownloadExit(int status, const QString& scriptPath)
{
    // With -f curl exits non-zero on an HTTP error, so a server's error page ends here and is not
    // taken for the script.
    if (status != 0) {
        m_console.appendToConsole(QString());
        m_console.appendToConsole(tr("Downloading the install script failed with exit code %1").arg(status));
        m_console.appendToConsole(tr("✗ Installation failed"));
        endInstallationWithError(DownloadFailure::alertText(status));
        return;
    }
    inBackground(
        this, [scriptPath] { return sha256OfFile(scriptPath); },
        [this, scriptPath, attempt = m_attempt](const std::optional<QString>& actual) {
            // After a cancel the folder is gone and the end was announced: a late digest must
            // neither start the script nor end the installation again.
            if (attempt == m_attempt)
                handleScriptDigest(actual, scriptPath);
        });
}

void ToolInstaller::handleScriptDigest(const std::optional<QString>& actual, const QString& scriptPath)
{
    // The file's digest comes in lower case, so the setting is brought to the same form: " AB12 "
    // compares as "ab12".
    const QString expected = m_settings.installScriptSha256.trimmed().toLower();
    // An empty optional equals no string, so an unreadable file takes the mismatch path too.
    if (actual != expected) {
        m_console.appendToConsole(tr("Install script checksum mismatch: expected SHA-256 %1, got %2")
                                      .arg(expected, actual.value_or(tr("an unreadable file"))));
        m_console.appendToConsole(tr("✗ Installation failed"));
        endInstallationWithError(
            tr("Installation failed: the downloaded install script does not match its expected checksum"));
        return;
    }
    m_console.appendToConsole(tr("Install script checksum verified"));
    startVerifiedScript(scriptPath);
}

void ToolInstaller::startVerifiedScript(const QString& scriptPath)
{
    m_console.appendToConsole(tr("Running install script..."));
    // The && keeps the script from running in another folder when cd fails, and BINDIR is set for
    // that one command only.
    const QString commandLine = QStringLiteral("cd ") + shellQuoted(ToolLocation::binFolderPath()) +
                                QStringLiteral(" && BINDIR=. sh ") + shellQuoted(scriptPath);
    m_steps.run(
        commandLine, [this](int status) { handleScriptExit(status); },
        [this](const QString& description) { handleStartFailure(description); });
}

void ToolInstaller::handleScriptExit(int status)
{
    // The script has exited, so its folder can go whatever the status. From here until the delayed
    // check, cancel() finds neither a step nor a download and does nothing.
    m_download.reset();
    m_console.appendToConsole(QString());
    if (status != 0) {
        failWithStatus(status);
        return;
    }
    m_console.appendToConsole(tr("✓ Installation complete!"));
    m_console.appendToConsole(tr("arduino-cli installed to ") + ToolLocation::arduinoCliPath());
    // The installation ends only once the check has started, so the window goes straight from the
    // progress display to the checking view.
    QTimer::singleShot(recheckDelayMs, this, [this] {
        checkArduinoCliInstallation();
        Q_EMIT installationEnded();
    });
}

void ToolInstaller::handleStartFailure(const QString& description)
{
    m_console.appendToConsole(tr("Error running install script: ") + description);
    endInstallationWithError(tr("Installation failed: ") + description);
}

void ToolInstaller::failWithStatus(int status)
{
    m_console.appendToConsole(tr("✗ Installation failed"));
    endInstallationWithError(tr("Installation failed with exit code %1").arg(status));
}

void ToolInstaller::endInstallationWithError(const QString& message)
{
    // Cleared before the signals, so their handlers find no download left. After a time-out it is
    // already empty and this does nothing.
    m_download.reset();
    Q_EMIT failed(message);
    Q_EMIT installationEnded();
}
