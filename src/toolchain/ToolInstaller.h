#pragma once

#include "exec/ProcessRun.h"
#include "toolchain/InstallerSettings.h"

#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class ConsoleLog;
class ShellLauncher;
class WindowState;

// Tells whether arduino-cli is in ~/bin, and installs it there with the publisher's script.
// The script is downloaded to a temporary folder and runs only once its checksum matches.
class ToolInstaller : public QObject
{
    Q_OBJECT

public:
    ToolInstaller(WindowState& state, ConsoleLog& console, const ShellLauncher& shell,
                  InstallerSettings settings = {}, RunLimits limits = {}, QObject* parent = nullptr);

    void checkArduinoCliInstallation();
    void installArduinoCli();
    void runInstallScript();
    // Stops the installation at whatever step it is; the temporary files go, the tool stays missing.
    void cancel();

private:
    using ExitContinuation = std::function<void(int status)>;

    // Runs one shell step; a cancelled or timed-out step ends the installation instead.
    void runStep(const QString& commandLine, ExitContinuation onExit);
    void endInstallationEarly(const RunOutcome& outcome);
    void handleDownloadExit(int status, const QString& scriptPath);
    void handleScriptDigest(const std::optional<QString>& actual, const QString& scriptPath);
    void startVerifiedScript(const QString& scriptPath);
    void handleScriptExit(int status);
    void handleStartFailure(const QString& description);
    void failWithStatus(int status);
    void endInstallationWithError(const QString& message);

    WindowState& m_state;
    ConsoleLog& m_console;
    const ShellLauncher& m_shell;
    InstallerSettings m_settings;
    RunLimits m_limits;
    std::unique_ptr<ProcessRun> m_run;
    // Counts installations, so a checksum result that arrives after a cancel is dropped.
    int m_attempt = 0;
    // The downloaded script's folder: lives from the download to the end of the chain.
    std::unique_ptr<QTemporaryDir> m_download;
};
