#include "boards/LoggedToolRun.h"

#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "exec/ToolCommands.h"

namespace {
constexpr qsizetype keptOutputLimit = 256 * 1024;
}

std::unique_ptr<ProcessRun> startLoggedToolRun(const QStringList& arguments, const RunLimits& limits,
                                               ConsoleLog& console)
{
    auto run = std::make_unique<ProcessRun>(ToolCommands::arduinoCli(arguments), limits);
    // The console gets every character; the result needs only the end (an error, a board list), and
    // keeping the whole of a chatty run a second time would double what it costs.
    run->keepOutput(keptOutputLimit);
    QObject::connect(run.get(), &ProcessRun::outputReceived, run.get(),
                     [&console](ProcessRun::Channel, const QString& text) {
                         console.appendToConsole(ConsoleText::trimmedOfLineBreaksKeepingReturns(text));
                     });
    run->start();
    return run;
}
