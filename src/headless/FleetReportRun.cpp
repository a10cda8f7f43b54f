/*
 * Parses the connection, queries the report and prints it in one piece, so a refusal or a failed
 * query leaves standard output empty.
 */
#include "headless/FleetReportRun.h"

#include "fleet/FleetReport.h"
#include "fleet/FleetStoreSettings.h"

#include <QJsonDocument>
#include <QLocale>
#include <cstdio>

int runFleetReport(const FleetReportRequest& request)
{
    const auto connection = FleetConnection::parse(request.connection);
    if (const QString* refusal = std::get_if<QString>(&connection)) {
        std::fprintf(stderr, "--fleet: %s\n", refusal->toLocal8Bit().constData());
        return 2;
    }
    const auto report = FleetReport::query(std::get<FleetConnection>(connection), request.since);
    if (const QString* error = std::get_if<QString>(&report)) {
        std::fprintf(stderr, "%s\n", error->toLocal8Bit().constData());
        return 1;
    }
    const QList<FleetReportRow>& rows = std::get<QList<FleetReportRow>>(report);
    QByteArray out;
    // Without rows the JSON form prints nothing and the run still returns 0. JSON stays UTF-8,
    // whereas the table is converted to the local encoding.
    if (request.json) {
        for (const FleetReportRow& row : rows)
            out += QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact) + '\n';
    } else {
        out = FleetReport::textTable(rows, QLocale()).toLocal8Bit();
    }
    // Written by length, so the bytes are not read as a format string.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
