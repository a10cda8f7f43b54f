#pragma once

#include "boards/UploadResult.h"

#include <QList>
#include <QString>
#include <optional>

// What the operator is told, in alerts, when a round of uploads has ended: one rule for the single
// upload, a batch and station mode. Pure, so it is tested as a table.
namespace AlertPolicy {

// How a round was started.
enum class Round
{
    Single,  // the operator's upload to one board: its transcript is the window's console
    Several, // the operator's upload to several boards at once
    Station, // boards station mode flashed by itself
};

// One upload of the round that has ended.
struct Ended
{
    QString port;
    UploadResult result;
    // How it ended with its whole reason ("Failed: whole reason"), for a round of several: an alert has
    // room for all of it.
    QString resultText;
    // Station mode's uploads raise no error alert; their rows and counts say how they went.
    bool startedByOperator = true;
};

struct Alerts
{
    bool coreMissing = false;
    bool architectureMismatch = false;
    // The error alert's message, when there is one.
    std::optional<QString> error;

    bool operator==(const Alerts&) const = default;
};

// `coreAlertOrInstallation`: a core alert is shown or a core installation runs already, so no second
// core alert is raised.
Alerts alertsFor(Round round, const QList<Ended>& ended, bool coreAlertOrInstallation);

// The advice for an upload that was stopped because the board never answered.
QString boardDidNotAnswer();

} // namespace AlertPolicy
