/*
 * Words a run's time limit for display. The outcome says which limit fired, and the limits supply
 * its length.
 */
#include "exec/TimeLimitText.h"

#include <QCoreApplication>

QString durationText(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    // Only whole minutes are shown as minutes: 120000 gives "2 min", but 90000 gives "90 s".
    if (ms >= 60000 && ms % 60000 == 0)
        return QCoreApplication::translate("TimeLimitText", "%1 min").arg(ms / 60000);
    if (ms % 1000 == 0)
        return QCoreApplication::translate("TimeLimitText", "%1 s").arg(ms / 1000);
    // Three significant digits: 1500 gives "1.5 s", 1234 gives "1.23 s".
    return QCoreApplication::translate("TimeLimitText", "%1 s").arg(double(ms) / 1000.0, 0, 'g', 3);
}

QString timeLimitText(const RunOutcome& outcome, const RunLimits& limits)
{
    if (outcome.limit == RunOutcome::Limit::Silence && limits.silence)
        return QCoreApplication::translate("TimeLimitText", "printed nothing for %1")
            .arg(durationText(*limits.silence));
    if (outcome.limit == RunOutcome::Limit::Total && limits.total)
        return QCoreApplication::translate("TimeLimitText", "did not finish within %1")
            .arg(durationText(*limits.total));
    // Reached when the outcome names no limit, or one that `limits` leaves unset.
    return QCoreApplication::translate("TimeLimitText", "ran out of time");
}
