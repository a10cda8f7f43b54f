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

// A station with no window, as a test needs it: its own transcript, every port usable, and its record in
// a temporary folder. What it asks the operator to be told is kept in order, and what it reports to be
// remembered is kept as a window would keep it.
class StationFixture
{
public:
    // `tickedBoards`: the boards ticked at the last launch. `sysRoot`: the sysfs tree slots are read from;
    // empty, an empty tree of its own (never the machine's). A failed upload is tried again after
    // `retryDelay`.
    explicit StationFixture(std::chrono::milliseconds settling = std::chrono::milliseconds(300),
                            const QList<BoardIdentity>& tickedBoards = {}, const QString& sysRoot = QString(),
                            std::chrono::milliseconds retryDelay = std::chrono::milliseconds(300));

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
    ConsoleTranscript console;
    ConsoleLog log{console};
    Station station;
    // Every alert the station raised, and every other error it reported, in order.
    QList<AlertPolicy::Alerts> alerts;
    QStringList errors;
    // What a window would remember now: what the station last reported, else what it started with.
    StationOptions rememberedOptions;
    QList<BoardIdentity> rememberedTicks;
};
