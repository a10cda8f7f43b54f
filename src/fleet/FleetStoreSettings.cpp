/*
 * Checks a fleet store section read from a job file and writes one back. fromJobSection() tests
 * field names and types, then leaves the values to refusal(), so settings made elsewhere can be
 * held to the same rules.
 */
#include "fleet/FleetStoreSettings.h"

#include "fleet/FleetConnection.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>

namespace {

// The struct is no QObject and has no tr() of its own; this one files the sentences under its
// name.
QString tr(const char* text)
{
    return QCoreApplication::translate("FleetStoreSettings", text);
}

std::optional<QString> stationRefusal(const QString& station)
{
    // Counts UTF-16 units: 64 pass, 65 are refused. An empty name passes, as it stands for the
    // station's own.
    if (station.size() > FleetStoreSettings::maxStationLength)
        return tr("fleetStore.station is longer than %1 characters.")
            .arg(FleetStoreSettings::maxStationLength);
    for (const QChar c : station) {
        if (c.category() == QChar::Other_Control)
            return tr("fleetStore.station holds a control character.");
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> FleetStoreSettings::refusal() const
{
    const std::variant<FleetConnection, QString> parsed = FleetConnection::parse(connection);
    if (const QString* why = std::get_if<QString>(&parsed))
        return tr("fleetStore.connection: %1").arg(*why);
    return stationRefusal(station);
}

std::variant<FleetStoreSettings, QString> FleetStoreSettings::fromJobSection(const QJsonObject& section)
{
    const QStringList known{QStringLiteral("connection"), QStringLiteral("station")};
    // Unknown names go first, so a misspelt "conection" is named itself rather than reported as a
    // missing connection.
    for (auto it = section.begin(); it != section.end(); ++it) {
        if (!known.contains(it.key()))
            return tr("fleetStore.%1 is not a field of fleetStore (it has connection and station).")
                .arg(it.key());
    }
    if (!section.value(u"connection").isString())
        return tr("fleetStore.connection is missing or not a text.");
    const QJsonValue station = section.value(u"station");
    // An absent station is undefined and becomes an empty name below; an explicit null is refused.
    if (!station.isUndefined() && !station.isString())
        return tr("fleetStore.station is not a text.");
    FleetStoreSettings settings{section.value(u"connection").toString(), station.toString()};
    if (const std::optional<QString> why = settings.refusal())
        return *why;
    return settings;
}

QJsonObject FleetStoreSettings::toJobSection() const
{
    QJsonObject section{{QStringLiteral("connection"), connection}};
    // Left out when empty, so reading the section back gives equal settings.
    if (!station.isEmpty())
        section.insert(QStringLiteral("station"), station);
    return section;
}
