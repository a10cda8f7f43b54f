#include "toolchain/ShellLauncher.h"

#include "core/ConsoleLog.h"

ShellLauncher::ShellLauncher(ConsoleLog& console, QString shellPath)
    : m_console(console)
    , m_shellPath(std::move(shellPath))
{}

std::unique_ptr<ProcessRun> ShellLauncher::start(const QString& commandLine, const RunLimits& limits) const
{
    auto run = std::make_unique<ProcessRun>(ToolCommands::shell(commandLine, m_shellPath), limits);
    QObject::connect(
        run.get(), &ProcessRun::outputReceived, run.get(),
        [&console = m_console](ProcessRun::Channel, const QString& text) { console.appendRawOutput(text); });
    run->start();
    return run;
}
