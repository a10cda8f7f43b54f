#pragma once

#include "exec/ProcessRun.h"

#include <QString>
#include <optional>

// What a finished run of arduino-cli comes to for the operations that read it: its output, and
// on failure an error text (a present error means failure). Cancelled and timed-out runs are
// the operations' own business and never reach here.
struct ToolResult
{
    std::optional<QString> output;
    std::optional<QString> error;

    // Success gives the standard output, as far as the run kept it (a note stands for a start left out). A
    // failure gives what the tool wrote on standard error, or "Command failed with exit code N" when it wrote
    // nothing there; a tool ended by a signal says so after whatever it wrote ("Command ended by signal 11
    // (Segmentation fault)"); a start failure gives the system's reason and no output.
    static ToolResult of(const ProcessRun& run, const RunOutcome& outcome);
};
