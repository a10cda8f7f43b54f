/*
 * Maps the fields of a JSON record line to typed database columns. fleetRecordColumns() gives the
 * fixed table; for an entry of it, sqlType() names the PostgreSQL type and valueIn() looks up the
 * key and returns the value or null. Both switch on the same Kind, so a new kind needs a case in
 * each: without one, sqlType() falls to text and valueIn() to null.
 */
#include "fleet/FleetColumns.h"

#include <QDateTime>
#include <array>
#include <cmath>

namespace {

using Kind = FleetColumn::Kind;

// Column name and key may differ: record_station takes the line's own "station", which keeps it
// apart from the station FleetOutbox puts beside the row.
constexpr std::array columns{
    FleetColumn{"time", Kind::Time, "time"},
    FleetColumn{"image", Kind::Text, "image"},
    FleetColumn{"size", Kind::BigInteger, "size"},
    FleetColumn{"sha256", Kind::Text, "sha256"},
    FleetColumn{"port", Kind::Text, "port"},
    FleetColumn{"vid", Kind::Text, "vid"},
    FleetColumn{"pid", Kind::Text, "pid"},
    FleetColumn{"serial_number", Kind::Text, "serialNumber"},
    FleetColumn{"board", Kind::Text, "board"},
    FleetColumn{"outcome", Kind::Text, "outcome"},
    FleetColumn{"exit_code", Kind::Integer, "exitCode"},
    FleetColumn{"duration_seconds", Kind::Real, "durationSeconds"},
    FleetColumn{"arduino_cli_version", Kind::Text, "arduinoCliVersion"},
    FleetColumn{"slot", Kind::Text, "slot"},
    FleetColumn{"slot_name", Kind::Text, "slotName"},
    FleetColumn{"attempt", Kind::Integer, "attempt"},
    FleetColumn{"attempts", Kind::Integer, "attempts"},
    FleetColumn{"reason", Kind::Text, "reason"},
    FleetColumn{"record_station", Kind::Text, "station"},
    FleetColumn{"app_version", Kind::Text, "appVersion"},
    FleetColumn{"image_path", Kind::Text, "imagePath"},
    FleetColumn{"job", Kind::Text, "job"},
    FleetColumn{"job_sha256", Kind::Text, "jobSha256"},
    FleetColumn{"flashed_serial", Kind::Text, "flashedSerial"},
    FleetColumn{"patched_sha256", Kind::Text, "patchedSha256"},
    FleetColumn{"boot_check", Kind::Text, "bootCheck"},
    FleetColumn{"boot_check_line", Kind::Text, "bootCheckLine"},
};

} // namespace

std::span<const FleetColumn> fleetRecordColumns()
{
    return columns;
}

QString FleetColumn::sqlType() const
{
    switch (kind) {
    case Kind::Integer:
        return QStringLiteral("integer");
    case Kind::BigInteger:
        return QStringLiteral("bigint");
    case Kind::Real:
        return QStringLiteral("double precision");
    case Kind::Time:
        return QStringLiteral("timestamptz");
    case Kind::Text:
        break;
    }
    return QStringLiteral("text");
}

QJsonValue FleetColumn::valueIn(const QJsonObject& line) const
{
    const QJsonValue value = line.value(QLatin1StringView(key));
    switch (kind) {
    case Kind::Text:
        return value.isString() ? value : QJsonValue(QJsonValue::Null);
    case Kind::Integer:
    case Kind::BigInteger: {
        const double number = value.toDouble(std::nan(""));
        // Whole numbers are told by floor: 3.0 passes, 3.5 becomes null. The bounds are exclusive,
        // so an Integer reaches 2147483646 at most, and 9.0e15 stays below 2^53, up to which a
        // double holds whole numbers exactly.
        const bool whole = value.isDouble() && std::isfinite(number) && std::floor(number) == number &&
                           std::abs(number) < (kind == Kind::Integer ? 2147483647.0 : 9.0e15);
        return whole ? value : QJsonValue(QJsonValue::Null);
    }
    case Kind::Real:
        return value.isDouble() && std::isfinite(value.toDouble()) ? value : QJsonValue(QJsonValue::Null);
    case Kind::Time: {
        // A value that is not a string reads as an empty one, which is no valid date and so ends
        // as null.
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
        return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
    }
    }
    return QJsonValue(QJsonValue::Null);
}
