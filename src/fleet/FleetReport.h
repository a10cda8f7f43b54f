#pragma once

#include "fleet/FleetConnection.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What the fleet store says of the line: per station, image and day (the station's own calendar day, as
// its record lines give the time) the record lines (each try of an upload is one), the passes, the
// failures (failed or timed out; a cancelled try is neither) and the yield, passes out of passes and
// failures, with the serial numbers of the boards that failed (the number flashed into the board where
// the record has one, else the board's USB serial number).
struct FleetReportRow
{
    QString station;
    QString image;
    QDate day;
    qint64 uploads = 0;
    qint64 passes = 0;
    qint64 failures = 0;
    QStringList failedSerials; // sorted, each once

    // Passes out of passes and failures, 0 to 1; none when there were neither.
    std::optional<double> yield() const;

    static QStringList columnNames();
    // The row's values as text in the order of columnNames(); the yield as "97.5%".
    QStringList texts(const QLocale& locale) const;
    QJsonObject toJson() const;

    bool operator==(const FleetReportRow&) const = default;
};

namespace FleetReport {

// Reads the report from the store; waits on the network: callers keep it off the GUI thread. Lines from
// `since` on (the station's day), all when absent.
std::variant<QList<FleetReportRow>, QString> query(const FleetConnection& connection,
                                                   const std::optional<QDate>& since);

// The rows as aligned columns for a terminal, with a heading line.
QString textTable(const QList<FleetReportRow>& rows, const QLocale& locale);

} // namespace FleetReport
