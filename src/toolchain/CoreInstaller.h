#pragma once

#include <QCoreApplication>
#include <QString>

class ConsoleLog;
class ShellRunner;
class WindowState;

// Installs, or uninstalls and installs again, the Arduino AVR core through arduino-cli. Only the
// install step decides the outcome; a failed index update or uninstall is reported and the chain
// goes on.
class CoreInstaller
{
    Q_DECLARE_TR_FUNCTIONS(CoreInstaller)

public:
    CoreInstaller(WindowState& state, ConsoleLog& console, ShellRunner& shell);

    void installAvrCore();
    void runCoreInstall();
    void reinstallAvrCore();

private:
    // The tool path quoted for the shell, followed by `arguments`.
    static QString toolCommand(const QString& arguments);
    void raiseError(const QString& message);

    WindowState& m_state;
    ConsoleLog& m_console;
    ShellRunner& m_shell;
};
