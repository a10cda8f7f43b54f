#pragma once

#include <QDateTime>
#include <QString>

// Where a station's record stands with the fleet store, as the sender last saw it.
struct FleetSendState
{
    enum class Problem
    {
        None,
        Unreachable, // the server does not answer or the connection broke: tried again with a growing pause
        Refused,     // the server answers but will not let this station in (password, role, database)
        Schema,      // the store's tables cannot be used by this program
        Record,      // the station's own record or progress file cannot be read or written
    };

    qint64 sent = 0;    // lines of this station's record the store has
    qint64 waiting = 0; // lines not sent yet
    Problem problem = Problem::None;
    QString reason;    // the server's or the system's words; empty without a problem
    QDateTime since;   // when the problem began
    qint64 passes = 0; // sending rounds finished so far, so a caller can wait for one after its request

    bool operator==(const FleetSendState&) const = default;
};
