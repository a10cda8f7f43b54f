#include "boards/LoggedToolRun.h"

#include "core/ConsoleLog.h"
#include "exec/ToolCommands.h"

namespace {
constexpr qsizetype keptOutputLimit = 256 * 1024;

// Each channel is a stream of its own in the console: a line one of them leaves open is never
// continued or redrawn by the other.
struct ConsoleStreams
{
    ConsoleLog::Stream output;
    ConsoleLog::Stream error;

    ConsoleLog::Stream& of(ProcessRun::Channel channel)
    {
        return channel == ProcessRun::Channel::StandardOutput ? output : error;
    }
};
} // namespace

std::unique_ptr<ProcessRun> startLoggedToolRun(const QStringList& arguments, const RunLimits& limits,
                                               ConsoleLog& console)
{
    auto run = std::make_unique<ProcessRun>(ToolCommands::arduinoCli(arguments), limits);
    // The console gets every character; the result needs only the end (an error, the output shown once
    // more), and keeping the whole of a chatty run a second time would double what it costs.
    run->keepOutput(keptOutputLimit);
    const auto streams = std::make_shared<ConsoleStreams>(ConsoleStreams{
        console.openStream(ConsoleLog::Stamps::PerEntry), console.openStream(ConsoleLog::Stamps::PerEntry)});
    QObject::connect(run.get(), &ProcessRun::outputReceived, run.get(),
                     [&console, streams](ProcessRun::Channel channel, const QString& text) {
                         console.appendStreamed(streams->of(channel), text);
                     });
    // Connected before the caller's own handler, so the open lines end before the result is logged.
    QObject::connect(run.get(), &ProcessRun::finished, run.get(), [&console, streams] {
        console.endStream(streams->output);
        console.endStream(streams->error);
    });
    run->start();
    return run;
}
