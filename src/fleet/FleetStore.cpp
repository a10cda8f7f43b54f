/*
 * Starts a sender on its own thread and turns the states it reports into alerts, status lines and
 * the end of a drain. Calls to the sender are queued to its thread, and its states come back
 * through apply() on this object's thread, so m_state needs no lock. A refused connection leaves
 * m_sender null, which the other methods test before they use the thread. sendWaiting() arms a
 * drain that either apply() or the time limit ends, both through finishDraining().
 */
#include "fleet/FleetStore.h"

#include "fleet/FleetConnection.h"
#include "fleet/FleetSender.h"

#include <QCoreApplication>
#include <QSysInfo>

// The name comes from the settings first, then from the caller, and from the machine's host name
// when both are empty.
FleetStore::FleetStore(const FleetStoreSettings& settings, const QString& recordPath, const QString& station,
                       QObject* parent, std::function<void()> afterCommit)
    : QObject(parent)
    , m_settings(settings)
    , m_station(!settings.station.isEmpty() ? settings.station
                : !station.isEmpty()        ? station
                                            : QSysInfo::machineHostName())
{
    m_thread.setObjectName(QStringLiteral("fleet store sender"));
    m_drainLimit.setSingleShot(true);
    connect(&m_drainLimit, &QTimer::timeout, this, &FleetStore::finishDraining);
    const auto connection = FleetConnection::parse(settings.connection);
    if (const QString* refusal = std::get_if<QString>(&connection)) {
        m_state.problem = FleetSendState::Problem::Refused;
        m_state.reason = *refusal;
        return;
    }
    // Owned by this object, destroyed below once its thread has ended.
    auto* sender = new FleetSender(std::get<FleetConnection>(connection), recordPath, m_station);
    m_sender = sender;
    sender->setAfterCommit(std::move(afterCommit));
    // Qt moves only an object without a parent, hence the bare new. From here on, signals between
    // the two objects cross threads as queued calls.
    sender->moveToThread(&m_thread);
    connect(sender, &FleetSender::stateChanged, this, &FleetStore::apply);
    connect(&m_thread, &QThread::started, sender, &FleetSender::start);
    m_thread.start();
}

bool FleetStore::isStopped() const
{
    return !m_sender || m_thread.isFinished();
}

void FleetStore::stop()
{
    if (isStopped()) {
        // Queued, so stopped() comes after this call has returned, as it does when a thread has to
        // end first.
        QMetaObject::invokeMethod(this, &FleetStore::stopped, Qt::QueuedConnection);
        return;
    }
    disconnect(m_sender, &FleetSender::stateChanged, this, &FleetStore::apply);
    // Unique, so a second stop() before the thread has ended does not make stopped() come twice.
    connect(&m_thread, &QThread::finished, this, &FleetStore::stopped, Qt::UniqueConnection);
    // The flag can be read in the middle of work on that thread, while the queued shutDown waits
    // for its event loop.
    m_thread.requestInterruption();
    QMetaObject::invokeMethod(m_sender, &FleetSender::shutDown, Qt::QueuedConnection);
}

FleetStore::~FleetStore()
{
    if (!m_sender)
        return;
    m_thread.requestInterruption();
    QMetaObject::invokeMethod(m_sender, &FleetSender::shutDown, Qt::QueuedConnection);
    // At most one statement or one connection attempt (its connect_timeout) is under way.
    m_thread.wait();
    // Safe from this thread only after wait(): the sender's own thread no longer runs any of its
    // code.
    delete m_sender.data();
}

void FleetStore::wake()
{
    if (m_sender)
        QMetaObject::invokeMethod(m_sender, &FleetSender::wake, Qt::QueuedConnection);
}

void FleetStore::sendWaiting(std::chrono::milliseconds limit)
{
    if (!m_sender) {
        // Emitted before this call returns, so a caller has to be connected to drained()
        // beforehand.
        Q_EMIT drained(m_state.waiting);
        return;
    }
    // Only a later pass ends the drain: with passes at 4, a state still reporting 4 is ignored
    // even if nothing waits, since it may predate the newest lines.
    m_drainAfterPass = m_state.passes;
    m_drainLimit.start(limit);
    wake();
}

void FleetStore::apply(const FleetSendState& state)
{
    m_state = state;
    const QString alert = alertText(state);
    // Only a state without a problem forgets the last alert. Refused, then Unreachable, then
    // Refused for the same reason alerts once, because Unreachable has no alert text and leaves
    // m_alerted alone.
    if (state.problem == FleetSendState::Problem::None)
        m_alerted.clear();
    else if (!alert.isEmpty() && alert != m_alerted) {
        m_alerted = alert;
        Q_EMIT this->alert(alert);
    }
    Q_EMIT stateChanged(state);
    if (m_drainAfterPass >= 0 && state.passes > m_drainAfterPass && state.waiting == 0 &&
        state.problem == FleetSendState::Problem::None)
        finishDraining();
}

void FleetStore::finishDraining()
{
    if (m_drainAfterPass < 0)
        return;
    // Reset before the signal, so that a slot may start another drain and the time limit cannot
    // report this one again.
    m_drainAfterPass = -1;
    m_drainLimit.stop();
    Q_EMIT drained(m_state.waiting);
}

QString FleetStore::alertText(const FleetSendState& state)
{
    switch (state.problem) {
    case FleetSendState::Problem::Refused:
        return tr("The fleet store refused this station: %1").arg(state.reason);
    case FleetSendState::Problem::Schema:
        return state.reason;
    default:
        return QString();
    }
}

QString FleetStore::statusLine(const FleetSendState& state, const QLocale& locale)
{
    const QString count = locale.toString(state.waiting);
    if (state.problem == FleetSendState::Problem::None) {
        if (state.waiting == 0 && state.sent == 0)
            return tr("Fleet store: connected, nothing to send yet");
        if (state.waiting == 0)
            return state.sent == 1 ? tr("Fleet store: 1 record sent")
                                   : tr("Fleet store: all %1 records sent").arg(locale.toString(state.sent));
        return tr("Fleet store: %1 records waiting, sending").arg(count);
    }
    const QString since = locale.toString(state.since.time(), QStringLiteral("HH:mm"));
    const QString waiting = state.waiting == 0   ? tr("Fleet store: nothing waiting")
                            : state.waiting == 1 ? tr("Fleet store: 1 record waiting")
                                                 : tr("Fleet store: %1 records waiting").arg(count);
    switch (state.problem) {
    case FleetSendState::Problem::Unreachable:
        // One arg() call with all the texts fills the markers in a single pass, so a "%1" inside
        // the reason stays as it is.
        return tr("%1, server unreachable since %2: %3").arg(waiting, since, state.reason);
    case FleetSendState::Problem::Refused:
        return tr("%1, refused by the server since %2: %3").arg(waiting, since, state.reason);
    case FleetSendState::Problem::Schema:
        return tr("%1, the store's tables cannot be used: %2").arg(waiting, state.reason);
    case FleetSendState::Problem::Record:
        return tr("%1, the record cannot be read: %2").arg(waiting, state.reason);
    case FleetSendState::Problem::None:
        break;
    }
    return waiting;
}
