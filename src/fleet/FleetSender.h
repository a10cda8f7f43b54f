#pragma once

#include "fleet/FleetConnection.h"
#include "fleet/FleetOutbox.h"
#include "fleet/FleetSendState.h"

#include <QObject>
#include <QSqlError>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

// Sends the station's record to the fleet store, on a thread of its own (its connection belongs to that
// thread): the lines after the kept point, in order, a batch per transaction, the point moved on only once
// the batch is committed. While the store cannot be reached it tries again with a growing pause (1 s,
// doubling, up to 60 s) and reconnects by itself; the station flashes on meanwhile. It looks for new lines
// when told (wake) and every little while, so lines other programs left in the record go too.
class FleetSender : public QObject
{
    Q_OBJECT

public:
    FleetSender(const FleetConnection& connection, const QString& recordPath, const QString& station);
    ~FleetSender() override;

    // Called after a batch is committed and before the point is kept: tests end the program there.
    void setAfterCommit(std::function<void()> afterCommit) { m_afterCommit = std::move(afterCommit); }

    static constexpr int batchLines = 500;
    static constexpr std::chrono::seconds firstPause{1};
    static constexpr std::chrono::seconds longestPause{60};
    static constexpr std::chrono::seconds lookInterval{2};

    static QString reasonOf(const QSqlError& error);
    // The problem a connection's or a statement's error means.
    static FleetSendState::Problem problemOf(const QString& error);

public Q_SLOTS:
    // On the sender's thread: the first round.
    void start();
    // New lines may be in the record: a round now, unless the store is being waited for.
    void wake();
    // On the sender's thread: closes the connection and ends the thread's loop.
    void shutDown();

Q_SIGNALS:
    void stateChanged(const FleetSendState& state);

private:
    void sendRound();
    bool sendWaiting();
    bool connectToStore();
    void countWaiting();
    void failed(FleetSendState::Problem problem, const QString& reason);
    void publish();

    FleetConnection m_connection;
    QString m_recordPath;
    QString m_connectionName;
    FleetOutbox m_outbox;
    std::optional<FleetOutbox::Progress> m_progress;
    FleetSendState m_state;
    bool m_connected = false;
    bool m_waitingForStore = false;
    std::chrono::seconds m_pause = firstPause;
    qint64 m_lookedAtSize = -1;
    QTimer m_retry;
    QTimer m_look;
    std::function<void()> m_afterCommit;
};
