#pragma once

#include "fleet/FleetSendState.h"
#include "fleet/FleetStoreSettings.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class FleetSender;

// The station's side of the fleet store, on the thread that made it: starts the sender on a thread of its
// own, keeps the last state it reported, and words it for the window and the console. An authentication
// or schema problem is told once (alert), not once per retry; it is told again only after sending has
// worked in between or the problem changed.
class FleetStore : public QObject
{
    Q_OBJECT

public:
    // `settings` must be usable (FleetStoreSettings::refusal() says nothing); `station` is the name the
    // lines are filed under when the settings name none.
    // `afterCommit` runs on the sender's thread after a batch is committed, before its point is kept: a
    // seam where tests end the program at the worst moment.
    FleetStore(const FleetStoreSettings& settings, const QString& recordPath, const QString& station,
               QObject* parent = nullptr, std::function<void()> afterCommit = {});
    ~FleetStore() override;

    const FleetStoreSettings& settings() const { return m_settings; }
    QString station() const { return m_station; }
    const FleetSendState& state() const { return m_state; }

    // New lines are in the record.
    void wake();
    // Asks the sender to end and returns at once; stopped() follows when its thread has ended (a
    // connection attempt under way ends first, within its connect_timeout). Destroying a stopped store
    // then waits for nothing; one destroyed before that waits for its thread.
    void stop();
    bool isStopped() const;
    // Sends what waits, then says how many still wait (drained), at the latest after `limit`.
    void sendWaiting(std::chrono::milliseconds limit);

    // "Fleet store: all 1,204 records sent", "Fleet store: 12 records waiting, server unreachable since
    // 14:03: <reason>".
    static QString statusLine(const FleetSendState& state, const QLocale& locale = QLocale());
    // The alert's text for a problem that is told once; empty for the others.
    static QString alertText(const FleetSendState& state);

Q_SIGNALS:
    void stateChanged(const FleetSendState& state);
    void alert(const QString& text);
    void drained(qint64 waiting);
    // After stop(): the sender's thread has ended.
    void stopped();

private:
    void apply(const FleetSendState& state);
    void finishDraining();

    FleetStoreSettings m_settings;
    QString m_station;
    FleetSendState m_state;
    QThread m_thread;
    QPointer<FleetSender> m_sender;
    QString m_alerted;
    qint64 m_drainAfterPass = -1;
    QTimer m_drainLimit;
};
