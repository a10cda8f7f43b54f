#include "boards/LoggedToolRun.h"

#include "core/ConsoleLog.h"
#include "core/ConsoleText.h"
#include "exec/ToolCommands.h"

std::unique_ptr<ProcessRun> startLoggedToolRun(const QStringList& arguments, const RunLimits& limits,
                                               ConsoleLog& console)
{
    auto run = std::make_unique<ProcessRun>(ToolCommands::arduinoCli(arguments), limits);
    run->setCapturesOutput(true);
    QObject::connect(run.get(), &ProcessRun::outputReceived, run.get(),
                     [&console](ProcessRun::Channel, const QString& text) {
                         console.appendToConsole(ConsoleText::trimmedOfLineBreaks(text));
                     });
    run->start();
    return run;
}
