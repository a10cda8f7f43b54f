#pragma once

#include <QProcess>
#include <QString>

// One run of the simulated Mega 2560, owned by a test: started in the constructor's caller through
// start(), killed at the latest when the object goes away, so no simulator outlives its test.
class SimulatedBoard
{
public:
    SimulatedBoard() = default;
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    // Starts the simulator with its flash in `flashPath`, its serial port linked at `linkPath` and the
    // port's path written to `portFilePath`; waits (bounded) until the port is there.
    bool start(const QString& flashPath, const QString& linkPath, const QString& portFilePath);
    // Ends the run the way an unplugged board ends: the flash file keeps what was written.
    void stop();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString portPath() const { return m_portPath; }
    qint64 processId() const { return m_process.processId(); }
    // What the simulator said on its standard error (port opens, resets), for failure messages.
    QString log() const;

private:
    QProcess m_process;
    QString m_portPath;
    QString m_logPath;
};
