/*
 * Feeds listings and the watcher's signals into one roster, and passes on board changes only when
 * the roster reports one. A single-shot timer starts with the watch and is restarted by each
 * addition that arrives while it runs; it separates boards already present from those plugged in
 * later. Whichever way a watch ends, the followed flags are cleared before the timer is settled
 * and the change announced.
 */
#include "boards/BoardTracker.h"

#include "core/ConsoleLog.h"

BoardTracker::BoardTracker(ConsoleLog& console, std::chrono::milliseconds settling, QObject* parent)
    : QObject(parent)
    , m_console(console)
{
    m_firstListing.setSingleShot(true);
    m_firstListing.setInterval(settling);
    connect(&m_firstListing, &QTimer::timeout, this, &BoardTracker::firstListingSettled);
    connect(&m_watcher, &BoardWatcher::boardAdded, this, &BoardTracker::boardAdded);
    connect(&m_watcher, &BoardWatcher::boardRemoved, this, &BoardTracker::boardRemoved);
    // A board described anew (its name known once the core is installed, say) comes without an addition.
    connect(&m_watcher, &BoardWatcher::boardsChanged, this, [this] {
        bool changed = false;
        // applyAdded() stands left of the ||, so it runs for each board even after one has
        // changed.
        for (const WatchedBoard& board : m_watcher.boards())
            changed = m_roster.applyAdded(board) || changed;
        if (changed)
            Q_EMIT boardsChanged();
    });
    connect(&m_watcher, &BoardWatcher::messageReceived, this,
            [this](const QString& message) { m_console.appendToConsole(message); });
    connect(&m_watcher, &BoardWatcher::stopped, this, &BoardTracker::watchStopped);
}

void BoardTracker::startWatching()
{
    if (m_watcher.isRunning())
        return;
    m_watcher.start();
    m_firstListing.start();
    Q_EMIT watchingChanged();
}

void BoardTracker::stopWatching()
{
    if (!m_watcher.isRunning())
        return;
    m_watcher.stop();
    // The watcher's stop() does not emit its stopped signal, so watchStopped() does not run and
    // the follow-up happens here.
    m_roster.watchEnded();
    settle();
    Q_EMIT watchingChanged();
}

void BoardTracker::settle()
{
    if (!m_firstListing.isActive())
        return;
    // Stopped first, so isListingBoardsPresent() is already false for the listeners.
    m_firstListing.stop();
    Q_EMIT firstListingSettled();
}

void BoardTracker::applyListing(const QList<ArduinoBoard>& found)
{
    if (m_roster.applyListing(found))
        Q_EMIT boardsChanged();
}

void BoardTracker::boardAdded(const WatchedBoard& board)
{
    // The first listing lasts until the watch has been quiet for a while.
    const bool wasPresent = m_firstListing.isActive();
    // Restarting moves the end back: with 1500 ms, an addition 1000 ms after the start puts it at
    // 2500 ms.
    if (wasPresent)
        m_firstListing.start();
    if (!m_roster.applyAdded(board))
        return;
    Q_EMIT boardsChanged();
    // Listeners get the roster's entry, which may carry an older id than the event's board.
    if (const std::optional<WatchedBoard> listed = m_roster.board(board.identity))
        Q_EMIT boardPlugged(*listed, wasPresent);
}

void BoardTracker::boardRemoved(const WatchedBoard& board)
{
    if (!m_roster.applyRemoved(board))
        return;
    Q_EMIT boardsChanged();
    Q_EMIT boardUnplugged(board);
}

void BoardTracker::watchStopped(const QString& reason)
{
    m_roster.watchEnded();
    m_console.appendToConsole(
        tr("%1. Boards plugged in or out now show only after Detect Boards.").arg(reason));
    settle();
    Q_EMIT watchingChanged();
    Q_EMIT watchEnded(reason);
}
