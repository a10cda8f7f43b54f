#pragma once

#include "boards/BoardRoster.h"
#include "boards/BoardWatcher.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class ConsoleLog;

// The boards present: the listings of "Detect Boards" and, while the watch runs, the boards as they are
// plugged in and out, merged so that a board keeps its id while it is present. What the watch says
// besides its events, and why it ended, goes to the console.
class BoardTracker : public QObject
{
    Q_OBJECT

public:
    // The watch first reports the boards already there, as additions. Additions that come before it
    // has been quiet for `settling` belong to that first listing; later ones are boards plugged in.
    explicit BoardTracker(ConsoleLog& console,
                          std::chrono::milliseconds settling = std::chrono::milliseconds(1500),
                          QObject* parent = nullptr);

    void setUsbSlots(UsbSlots slots) { m_watcher.setUsbSlots(std::move(slots)); }

    // Starts following plug and unplug events; does nothing while that runs.
    void startWatching();
    // Stops following them, without a word in the console; the list stays as it is.
    void stopWatching();
    bool isWatching() const { return m_watcher.isRunning(); }
    // While the watch is still telling which boards were there when it began.
    bool isListingBoardsPresent() const { return m_firstListing.isActive(); }

    // Takes the boards a detection found.
    void applyListing(const QList<ArduinoBoard>& found);

    const BoardRoster& roster() const { return m_roster; }
    QList<ArduinoBoard> boards() const { return m_roster.boards(); }
    std::optional<WatchedBoard> board(const QUuid& id) const { return m_roster.board(id); }

Q_SIGNALS:
    // The list of boards changed.
    void boardsChanged();
    // The watch saw a USB serial board plugged in (`wasPresent`: one it reported as there when it began),
    // or pulled out; emitted after boardsChanged().
    void boardPlugged(const WatchedBoard& board, bool wasPresent);
    void boardUnplugged(const WatchedBoard& board);
    // The boards there when the watch began have all been reported (the watch was quiet long enough, or
    // it ended).
    void firstListingSettled();
    // The watch started, or it ended (stopped, or on its own).
    void watchingChanged();
    // The watch ended on its own (see BoardWatcher::stopped), with the sentence that says how; never
    // after stopWatching().
    void watchEnded(const QString& reason);

private:
    void boardAdded(const WatchedBoard& board);
    void boardRemoved(const WatchedBoard& board);
    void watchStopped(const QString& reason);
    void settle();

    ConsoleLog& m_console;
    BoardRoster m_roster;
    BoardWatcher m_watcher;
    QTimer m_firstListing;
};
