#pragma once

#include "toolchain/InstallerSettings.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

class ConsoleLog;
class ShellRunner;
class WindowState;

// Tells whether arduino-cli is in ~/bin, and installs it there with the publisher's script.
// The script is downloaded to a temporary folder and runs only once its checksum matches.
class ToolInstaller : public QObject
{
    Q_OBJECT

public:
    ToolInstaller(WindowState& state, ConsoleLog& console, ShellRunner& shell,
                  InstallerSettings settings = {}, QObject* parent = nullptr);

    void checkArduinoCliInstallation();
    void installArduinoCli();
    void runInstallScript();

private:
    void handleDownloadExit(int status, const QString& scriptPath);
    void handleScriptDigest(const std::optional<QString>& actual, const QString& scriptPath);
    void startVerifiedScript(const QString& scriptPath);
    void handleScriptExit(int status);
    void handleStartFailure(const QString& description);
    void failWithStatus(int status);
    void endInstallationWithError(const QString& message);

    WindowState& m_state;
    ConsoleLog& m_console;
    ShellRunner& m_shell;
    InstallerSettings m_settings;
    // The downloaded script's folder: lives from the download to the end of the chain.
    std::unique_ptr<QTemporaryDir> m_download;
};
