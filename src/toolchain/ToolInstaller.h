#pragma once

#include "toolchain/InstallerSettings.h"

#include <QObject>

class ConsoleLog;
class ShellRunner;
class WindowState;

// Tells whether arduino-cli is in ~/bin, and installs it there with the publisher's script.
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
    WindowState& m_state;
    ConsoleLog& m_console;
    ShellRunner& m_shell;
    InstallerSettings m_settings;
};
