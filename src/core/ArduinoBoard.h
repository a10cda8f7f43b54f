#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

// One board found by a detection. Every record gets a fresh id, so two records made from the
// same listing line are never equal: the id is what list views use as the row's identity.
struct ArduinoBoard
{
    QUuid id;
    QString port;
    QString name;

    static ArduinoBoard make(const QString& port, const QString& name);

    friend bool operator==(const ArduinoBoard&, const ArduinoBoard&) = default;
};

size_t qHash(const ArduinoBoard& board, size_t seed = 0) noexcept;
