#pragma once

#include "exec/ProcessRun.h"
#include "exec/ToolCommands.h"

#include <memory>

class ConsoleLog;

// Starts shell command lines for the installers, their output streamed into the console without
// time stamps as it arrives. The caller keeps each run and connects to its `finished`.
class ShellLauncher
{
public:
    explicit ShellLauncher(ConsoleLog& console,
                           QString shellPath = QString::fromLatin1(ToolCommands::defaultShellPath));

    std::unique_ptr<ProcessRun> start(const QString& commandLine, const RunLimits& limits) const;

private:
    ConsoleLog& m_console;
    QString m_shellPath;
};
