#pragma once

#include "exec/ProcessRun.h"

#include <memory>

class ConsoleLog;

// Starts arduino-cli with `arguments`: what it writes on each channel streams into the console as it
// arrives (see ConsoleLog), and the last 256 Ki characters of each channel are kept for the result. The
// caller keeps the run and connects to its `finished`; the run must not outlive `console`.
std::unique_ptr<ProcessRun> startLoggedToolRun(const QStringList& arguments, const RunLimits& limits,
                                               ConsoleLog& console);
