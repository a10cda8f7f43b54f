#pragma once

#include "boards/UsbSlots.h"
#include "boards/WatchedBoard.h"
#include "boards/WatchedBoardList.h"
#include "exec/ProcessRun.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

// Follows the USB serial boards as they are plugged in and out, through one long-lived run of
// `arduino-cli board list --watch --format jsonmini` (one JSON event per line). The tool reports the
// ports already there as additions as soon as it starts.
class BoardWatcher : public QObject
{
    Q_OBJECT

public:
    explicit BoardWatcher(QObject* parent = nullptr);
    ~BoardWatcher() override;

    // Where the slots of plugged-in boards are read; the running system's unless told otherwise.
    void setUsbSlots(UsbSlots slots) { m_slots = std::move(slots); }

    // Starts the watch with an empty list. Does nothing while it runs.
    void start();
    // Ends the watch and everything it started, without `stopped`. The list stays as it was.
    void stop();
    // From `start` until `stop`, or until the watch has ended and `stopped` was emitted.
    bool isRunning() const { return m_run != nullptr; }

    // In the order they were plugged in (the ports present at the start in the tool's order).
    const QList<WatchedBoard>& boards() const { return m_list.boards(); }
    // The same boards as the window lists them.
    QList<ArduinoBoard> arduinoBoards() const;
    std::optional<WatchedBoard> board(const QUuid& id) const;

Q_SIGNALS:
    // For each event that changed the list: its removals, its addition, then boardsChanged.
    void boardRemoved(const WatchedBoard& board);
    void boardAdded(const WatchedBoard& board);
    void boardsChanged();
    // What the tool said that is not a board event (a line of standard error, or a line of standard
    // output that could not be read as an event), ready for the console.
    void messageReceived(const QString& message);
    // The watch ended on its own, could not start, or was given up after a few lines that are not
    // board events, with a sentence that says how; the list stays as it was. Emitted once per start;
    // never after `stop`.
    void stopped(const QString& reason);

private:
    void handleLine(ProcessRun::Channel channel, const FramedLine& line);
    void handleEvent(const BoardWatchEvent& event);
    void handleFinished(const RunOutcome& outcome);
    // Ends the run in the background; it says nothing more to the watcher.
    void endRun(QObject* owner);

    WatchedBoardList m_list;
    UsbSlots m_slots;
    std::unique_ptr<ProcessRun> m_run;
    int m_unreadableLines = 0;
    QString m_firstUnreadableLine;
};
