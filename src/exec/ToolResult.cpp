#include "exec/ToolResult.h"

#include <QCoreApplication>

ToolResult ToolResult::of(const ProcessRun& run, const RunOutcome& outcome)
{
    if (outcome.kind == RunOutcome::Kind::FailedToStart)
        return {std::nullopt, outcome.reason};
    const QString& output = run.capturedOutput(ProcessRun::Channel::StandardOutput);
    if (outcome.succeeded())
        return {output, std::nullopt};
    const QString& error = run.capturedOutput(ProcessRun::Channel::StandardError);
    if (!error.isEmpty())
        return {output, error};
    return {output,
            QCoreApplication::translate("ToolResult", "Command failed with exit code %1").arg(outcome.code)};
}
