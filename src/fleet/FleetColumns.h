#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <span>

// The columns of the fleet store's uploads table that come from a record line: one row of this list per
// field, so a field added to the record is one line here (the store adds the column on its next
// connection). Fields that a station's record does not have yet are left null.
struct FleetColumn
{
    enum class Kind
    {
        Text,
        Integer,
        BigInteger,
        Real,
        Time
    };
    const char* name; // the column
    Kind kind;
    const char* key; // the record line's key

    QString sqlType() const;
    // The line's value as the column takes it: null when absent or of another type.
    QJsonValue valueIn(const QJsonObject& line) const;
};

std::span<const FleetColumn> fleetRecordColumns();
