#include "exec/ToolResult.h"

#include <QCoreApplication>

namespace {
// What the run kept of a channel, saying so when its start was left out.
QString keptOutput(const ProcessRun& run, ProcessRun::Channel channel)
{
    const qsizetype leftOut = run.outputLeftOut(channel);
    if (leftOut == 0)
        return run.capturedOutput(channel);
    return QCoreApplication::translate("ToolResult", "[%1 characters before this are left out here; the "
                                                     "console above shows all of them]\n")
               .arg(leftOut) +
           run.capturedOutput(channel);
}
} // namespace

ToolResult ToolResult::of(const ProcessRun& run, const RunOutcome& outcome)
{
    if (outcome.kind == RunOutcome::Kind::FailedToStart)
        return {std::nullopt, outcome.reason};
    const QString output = keptOutput(run, ProcessRun::Channel::StandardOutput);
    if (outcome.succeeded())
        return {output, std::nullopt};
    const QString error = keptOutput(run, ProcessRun::Channel::StandardError);
    if (outcome.kind == RunOutcome::Kind::Signalled) {
        // What the tool said before it was ended rarely says that it was: the signal is said too.
        const QString ended =
            QCoreApplication::translate("ToolResult", "Command %1").arg(RunOutcome::signalText(outcome.code));
        if (error.isEmpty())
            return {output, ended};
        return {output, error.endsWith(u'\n') ? error + ended : error + u'\n' + ended};
    }
    if (!error.isEmpty())
        return {output, error};
    return {output,
            QCoreApplication::translate("ToolResult", "Command failed with exit code %1").arg(outcome.code)};
}
