#pragma once

#include "boards/BoardListReader.h"
#include "core/ArduinoBoard.h"
#include "exec/ProcessRun.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class ConsoleLog;

// Finds the USB serial boards through `arduino-cli board list`, writing its steps into the console.
// What the boards found mean for the list and the choice is its listener's to decide.
class BoardDetection : public QObject
{
    Q_OBJECT

public:
    BoardDetection(ConsoleLog& console, RunLimits limits, QObject* parent = nullptr);

    void detectBoards();
    // For the detections started from now on.
    void setLimits(const RunLimits& limits) { m_limits = limits; }
    // Stops a running detection.
    void cancel();
    bool isDetecting() const { return m_run != nullptr; }

    void handleBoardListResult(const std::optional<QString>& output, const std::optional<QString>& error);
    void parseBoardList(const QString& output);

    // The console line that counts what a detection found, for a list that shows `listed` boards
    // afterwards (the watch may have reported more than the listing).
    static QString countLine(qsizetype found, qsizetype listed);

Q_SIGNALS:
    void detectingChanged();
    // A listing ended and found these USB serial boards (none, maybe), one per port.
    void listed(const QList<ArduinoBoard>& found);
    // The detection failed: the tool could not run, failed, or ran out of time.
    void failed(const QString& error);

private:
    void handleOutcome(const RunOutcome& outcome);
    // `boards` were read from the whole output as it streamed; `output` is only what is shown again.
    void reportResult(const std::optional<QString>& output, const std::optional<QString>& error,
                      const QList<ArduinoBoard>& boards);
    void reportBoards(const QList<ArduinoBoard>& boards);

    ConsoleLog& m_console;
    RunLimits m_limits;
    std::unique_ptr<ProcessRun> m_run;
    BoardListReader m_reader;
    QList<ArduinoBoard> m_found;
};
