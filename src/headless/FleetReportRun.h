#pragma once

#include <QDate>
#include <QString>
#include <optional>

// What `--fleet-report` was asked for.
struct FleetReportRequest
{
    QString connection; // --fleet
    std::optional<QDate> since;
    bool json = false; // one JSON object per row, one a line

    bool operator==(const FleetReportRequest&) const = default;
};

// Prints the fleet store's report on standard output (a problem on standard error); returns the exit
// code: 0 when the report was read, 1 when the store could not give it, 2 for a refused connection.
int runFleetReport(const FleetReportRequest& request);
