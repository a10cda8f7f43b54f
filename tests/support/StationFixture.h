#pragma once

#include "StandInPorts.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "station/Station.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A station with no window, as a test needs it: its own transcript, every port usable, and its record
// and remembered settings in a temporary folder. What it asks the operator to be told is kept in order.
class StationFixture
{
public:
    // `settingsFile`: where the station is remembered; empty, a new file of its own. `sysRoot`: the sysfs
    // tree slots are read from; empty, an empty tree of its own (never the machine's). A failed upload
    // is tried again after `retryDelay`.
    explicit StationFixture(std::chrono::milliseconds settling = std::chrono::milliseconds(300),
                            const QString& settingsFile = QString(), const QString& sysRoot = QString(),
                            std::chrono::milliseconds retryDelay = std::chrono::milliseconds(300));

    QString settingsFile() const { return m_settingsFile; }
    QString recordFolder() const { return m_scratch.filePath(QStringLiteral("record")); }

    // The ports of the listed boards, and of the ticked ones, in the list's order.
    QStringList boardPorts() const;
    QStringList tickedPorts() const;
    // Ticks exactly the boards on these ports, as the operator does.
    void tick(const QStringList& ports);
    // The transcript with its time stamps masked.
    QString transcript() const;
    // The lines of uploads.jsonl as JSON objects, in order.
    QList<QJsonObject> recordLines() const;

    QTemporaryDir m_scratch;
    QString m_settingsFile;
    ConsoleTranscript console;
    ConsoleLog log{console};
    Station station;
    // Every alert the station raised, and every other error it reported, in order.
    QList<AlertPolicy::Alerts> alerts;
    QStringList errors;
};
