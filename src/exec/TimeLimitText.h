#pragma once

#include "exec/RunLimits.h"
#include "exec/RunOutcome.h"

#include <QString>
#include <chrono>

// "30 s", "10 min", "1.5 s": a limit as the console and alerts name it.
QString durationText(std::chrono::milliseconds duration);

// Which watchdog limit ended a timed-out run, as the end of a sentence about the tool:
// "printed nothing for 30 s" or "did not finish within 10 min".
QString timeLimitText(const RunOutcome& outcome, const RunLimits& limits);
