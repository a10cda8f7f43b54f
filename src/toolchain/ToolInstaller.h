#pragma once

#include "exec/ProcessRun.h"
#include "toolchain/InstallStepRunner.h"
#include "toolchain/InstallerSettings.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ConsoleLog;
class ShellLauncher;

// Tells whether arduino-cli is in ~/bin, and installs it there with the publisher's script.
// The script is downloaded to a temporary folder and runs only once its checksum matches.
class ToolInstaller : public QObject
{
    Q_OBJECT

public:
    ToolInstaller(ConsoleLog& console, const ShellLauncher& shell, InstallerSettings settings = {},
                  RunLimits limits = {}, QObject* parent = nullptr);

    // Looks for the tool; checked() follows. While it is missing and no installation runs, it is looked
    // for again every second, so a tool put into ~/bin by hand is found without a restart.
    void checkArduinoCliInstallation();
    static constexpr int lookAgainMs = 1000;
    void installArduinoCli();
    void runInstallScript();
    // Stops the installation at whatever step it is; the temporary files go, the tool stays missing.
    void cancel();

Q_SIGNALS:
    void checkingStarted();
    // The check is over: whether the tool is there.
    void checked(bool present);
    // Comes before the installation's first console line: what the console showed before belongs to
    // no installation.
    void installationStarted();
    // Once per installation, however it ended. A successful one ends once the check that judges it
    // has started, so the check follows the installation without a gap.
    void installationEnded();
    // What the operator is told about a failed installation, before it ends.
    void failed(const QString& message);

private:
    void endInstallationEarly(const RunOutcome& outcome);
    void handleDownloadExit(int status, const QString& scriptPath);
    void handleScriptDigest(const std::optional<QString>& actual, const QString& scriptPath);
    void startVerifiedScript(const QString& scriptPath);
    void handleScriptExit(int status);
    void handleStartFailure(const QString& description);
    void failWithStatus(int status);
    void endInstallationWithError(const QString& message);
    void lookAgain();
    void lookForMissingTool();
    void lookForTool(std::function<void(bool present)> answered);
    // checked(), and the console's line when the tool is there.
    void tellPresence(bool present);

    ConsoleLog& m_console;
    InstallerSettings m_settings;
    InstallStepRunner m_steps;
    // Counts installations, so a checksum result that arrives after a cancel is dropped.
    int m_attempt = 0;
    // The downloaded script's folder: lives from the download to the end of the chain.
    std::unique_ptr<QTemporaryDir> m_download;
    QTimer m_lookAgain;
    bool m_installing = false;
    // Looks under way, and checks asked for so far (a quiet look answers only if none came since).
    int m_looks = 0;
    int m_checks = 0;
};
