#include "toolchain/CoreInstaller.h"

CoreInstaller::CoreInstaller(WindowState& state, ConsoleLog& console, ShellRunner& shell)
    : m_state(state)
    , m_console(console)
    , m_shell(shell)
{
}

// Not built yet.
void CoreInstaller::installAvrCore() {}
void CoreInstaller::runCoreInstall() {}
void CoreInstaller::reinstallAvrCore() {}
