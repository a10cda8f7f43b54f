#include "toolchain/ToolInstaller.h"

ToolInstaller::ToolInstaller(WindowState& state, ConsoleLog& console, ShellRunner& shell,
                             InstallerSettings settings, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_console(console)
    , m_shell(shell)
    , m_settings(std::move(settings))
{
}

// Not built yet.
void ToolInstaller::checkArduinoCliInstallation() {}
void ToolInstaller::installArduinoCli() {}
void ToolInstaller::runInstallScript() {}
