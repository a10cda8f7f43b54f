#include "boards/BoardTracker.h"

#include "boards/BoardDetection.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"

BoardTracker::BoardTracker(WindowState& state, ConsoleLog& console, BoardDetection& detection,
                           std::chrono::milliseconds settling, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_console(console)
{
    m_firstListing.setSingleShot(true);
    m_firstListing.setInterval(settling);
    detection.setListingReceiver([this](const QList<ArduinoBoard>& found) { applyListing(found); });
    connect(&m_watcher, &BoardWatcher::boardAdded, this, &BoardTracker::boardAdded);
    connect(&m_watcher, &BoardWatcher::boardRemoved, this, &BoardTracker::boardRemoved);
    // A board described anew (its name known once the core is installed, say) comes without an addition.
    connect(&m_watcher, &BoardWatcher::boardsChanged, this, [this] {
        bool changed = false;
        for (const WatchedBoard& board : m_watcher.boards())
            changed = m_roster.applyAdded(board) || changed;
        if (changed)
            publish();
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
    m_firstListing.stop();
    m_roster.watchEnded();
    Q_EMIT watchingChanged();
}

void BoardTracker::applyListing(const QList<ArduinoBoard>& found)
{
    m_roster.applyListing(found);
    publish();
    // A list rebuilt by a detection chooses its one board, as the list of a detection alone does.
    if (m_choosesLoneBoard && m_state.detectedBoards().size() == 1 && m_state.tickedBoardIds().isEmpty())
        m_state.setSelectedBoard(m_state.detectedBoards().first());
}

void BoardTracker::boardAdded(const WatchedBoard& board)
{
    // The first listing lasts until the watch has been quiet for a while.
    const bool wasPresent = m_firstListing.isActive();
    if (wasPresent)
        m_firstListing.start();
    const bool wasEmpty = m_state.detectedBoards().isEmpty();
    if (!m_roster.applyAdded(board))
        return;
    publish();
    // The first board plugged into an empty desk is the one to upload to.
    if (m_choosesLoneBoard && wasEmpty && m_state.detectedBoards().size() == 1 &&
        m_state.tickedBoardIds().isEmpty())
        m_state.setSelectedBoard(m_state.detectedBoards().first());
    if (const std::optional<WatchedBoard> listed = m_roster.board(board.identity))
        Q_EMIT boardPlugged(*listed, wasPresent);
}

void BoardTracker::boardRemoved(const WatchedBoard& board)
{
    if (!m_roster.applyRemoved(board))
        return;
    publish();
    Q_EMIT boardUnplugged(board);
}

void BoardTracker::watchStopped(const QString& reason)
{
    m_firstListing.stop();
    m_roster.watchEnded();
    m_console.appendToConsole(
        tr("%1. Boards plugged in or out now show only after Detect Boards.").arg(reason));
    Q_EMIT watchingChanged();
}

void BoardTracker::publish()
{
    m_state.setDetectedBoards(m_roster.boards());
}
