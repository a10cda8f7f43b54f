#include "app/InstallerStatus.h"

#include "toolchain/CoreInstaller.h"
#include "toolchain/ToolInstaller.h"
#include "ui/WindowState.h"

void InstallerStatus::attach(const ToolInstaller& tool, const CoreInstaller& core, WindowState& state,
                             QObject& receiver, std::function<void(const QString& message)> raiseError)
{
    QObject::connect(&tool, &ToolInstaller::checkingStarted, &receiver,
                     [&state] { state.setIsCheckingInstallation(true); });
    QObject::connect(&tool, &ToolInstaller::checked, &receiver, [&state](bool present) {
        state.setArduinoCliInstalled(present);
        state.setIsCheckingInstallation(false);
    });
    // The installation log shows this installation only.
    QObject::connect(&tool, &ToolInstaller::installationStarted, &receiver, [&state] {
        state.setIsInstalling(true);
        state.setConsoleOutput(QString());
    });
    QObject::connect(&tool, &ToolInstaller::installationEnded, &receiver,
                     [&state] { state.setIsInstalling(false); });
    QObject::connect(&core, &CoreInstaller::installingChanged, &receiver,
                     [&state](bool installing) { state.setIsInstallingCore(installing); });
    QObject::connect(&tool, &ToolInstaller::failed, &receiver, raiseError);
    QObject::connect(&core, &CoreInstaller::failed, &receiver, raiseError);
}
