/*
 * Starts a command line in a shell and feeds its two output channels into two separate console
 * streams. The streams are closed when the run finishes, and the caller owns the run.
 */
#include "toolchain/ShellLauncher.h"

#include "core/ConsoleLog.h"

namespace {
// Each channel is a stream of its own in the console, as in the tool runner.
struct ConsoleStreams
{
    ConsoleLog::Stream output;
    ConsoleLog::Stream error;
};
} // namespace

ShellLauncher::ShellLauncher(ConsoleLog& console, QString shellPath)
    : m_console(console)
    , m_shellPath(std::move(shellPath))
{}

std::unique_ptr<ProcessRun> ShellLauncher::start(const QString& commandLine, const RunLimits& limits) const
{
    auto run = std::make_unique<ProcessRun>(ToolCommands::shell(commandLine, m_shellPath), limits);
    ConsoleLog& console = m_console;
    // Shared by both handlers below, which outlive this call; the pair is freed with their
    // connections.
    const auto streams = std::make_shared<ConsoleStreams>(ConsoleStreams{
        console.openStream(ConsoleLog::Stamps::None), console.openStream(ConsoleLog::Stamps::None)});
    QObject::connect(
        run.get(), &ProcessRun::outputReceived, run.get(),
        [&console, streams](ProcessRun::Channel channel, const QString& text) {
            console.appendStreamed(
                channel == ProcessRun::Channel::StandardOutput ? streams->output : streams->error, text);
        });
    QObject::connect(run.get(), &ProcessRun::finished, run.get(), [&console, streams] {
        console.endStream(streams->output);
        console.endStream(streams->error);
    });
    // Started last, so no output can arrive before the handlers are connected.
    run->start();
    return run;
}
