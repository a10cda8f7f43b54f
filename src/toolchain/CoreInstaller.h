#pragma once

class ConsoleLog;
class ShellRunner;
class WindowState;

// Installs, or uninstalls and installs again, the Arduino AVR core through arduino-cli.
class CoreInstaller
{
public:
    CoreInstaller(WindowState& state, ConsoleLog& console, ShellRunner& shell);

    void installAvrCore();
    void runCoreInstall();
    void reinstallAvrCore();

private:
    WindowState& m_state;
    ConsoleLog& m_console;
    ShellRunner& m_shell;
};
