#pragma once

#include <QJsonObject>
#include <QString>
#include <variant>

// Where a station sends its upload record: a PostgreSQL fleet store that collects every station's lines.
// A member of the station's options; absent, nothing is sent. The job file's "fleetStore" section:
// {"connection": "postgresql://station@db.line.local/production", "station": "line-2-a"}.
struct FleetStoreSettings
{
    // libpq's URI or keyword form, never with a password (see FleetConnection).
    QString connection;
    // The name the store files this station's lines under; empty: the station's own name.
    QString station;

    static constexpr qsizetype maxStationLength = 64;

    // The settings, or why not: a sentence naming the field (fleetStore.connection, fleetStore.station).
    static std::variant<FleetStoreSettings, QString> fromJobSection(const QJsonObject& section);
    QJsonObject toJobSection() const;
    // Why these settings cannot be used, as the job file's reader would say; nothing when they can.
    std::optional<QString> refusal() const;

    bool operator==(const FleetStoreSettings&) const = default;
};
