#pragma once

#include "boards/BoardRoster.h"
#include "boards/BoardWatcher.h"

#include <QObject>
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
    BoardTracker(WindowState& state, ConsoleLog& console, BoardDetection& detection,
                 QObject* parent = nullptr);

    // Starts following plug and unplug events; does nothing while that runs.
    void startWatching();
    // Stops following them, without a word in the console; the list stays as it is.
    void stopWatching();
    bool isWatching() const { return m_watcher.isRunning(); }

    const BoardRoster& roster() const { return m_roster; }
    std::optional<WatchedBoard> board(const QUuid& id) const { return m_roster.board(id); }

Q_SIGNALS:
    // The watch saw a USB serial board plugged in, or pulled out; emitted after the list shows it.
    void boardPlugged(const WatchedBoard& board);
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
};
