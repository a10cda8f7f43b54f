#pragma once

#include "boards/BoardRoster.h"
#include "boards/BoardWatcher.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class BoardDetection;
class ConsoleLog;
class WindowState;

// Keeps the window's board list: the listings of "Detect Boards" and, while the watch runs, the boards
// as they are plugged in and out, merged so that a ticked board stays ticked while it is present. What
// the watch says besides its events, and why it ended, goes to the console.
class BoardTracker : public QObject
{
    Q_OBJECT

public:
    // The watch first reports the boards already there, as additions. Additions that come before it
    // has been quiet for `settling` belong to that first listing; later ones are boards plugged in.
    BoardTracker(WindowState& state, ConsoleLog& console, BoardDetection& detection,
                 std::chrono::milliseconds settling = std::chrono::milliseconds(1500),
                 QObject* parent = nullptr);

    // Starts following plug and unplug events; does nothing while that runs.
    void startWatching();
    // Stops following them, without a word in the console; the list stays as it is.
    void stopWatching();
    bool isWatching() const { return m_watcher.isRunning(); }
    // While the watch is still telling which boards were there when it began.
    bool isListingBoardsPresent() const { return m_firstListing.isActive(); }

    // Whether a lone board is chosen by itself: the one board a listing finds, or the first plugged into
    // an empty desk, when nothing is ticked. On unless the window has a remembered choice to restore.
    void setChoosesLoneBoard(bool chooses) { m_choosesLoneBoard = chooses; }

    const BoardRoster& roster() const { return m_roster; }
    std::optional<WatchedBoard> board(const QUuid& id) const { return m_roster.board(id); }

Q_SIGNALS:
    // The watch saw a USB serial board plugged in (`wasPresent`: one it reported as there when it began),
    // or pulled out; emitted after the list shows it.
    void boardPlugged(const WatchedBoard& board, bool wasPresent);
    void boardUnplugged(const WatchedBoard& board);
    // The watch started, or it ended (stopped, or on its own).
    void watchingChanged();

private:
    void applyListing(const QList<ArduinoBoard>& found);
    void boardAdded(const WatchedBoard& board);
    void boardRemoved(const WatchedBoard& board);
    void watchStopped(const QString& reason);
    void publish();

    WindowState& m_state;
    ConsoleLog& m_console;
    BoardRoster m_roster;
    BoardWatcher m_watcher;
    QTimer m_firstListing;
    bool m_choosesLoneBoard = true;
};
