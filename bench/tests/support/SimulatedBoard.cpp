/*
 * Runs the simulator as a child process and learns its serial port from a file that the simulator
 * writes. start() polls for that file for up to 10 seconds and stops the process again if no port
 * shows up.
 */
#include "SimulatedBoard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

SimulatedBoard::~SimulatedBoard()
{
    stop();
}

bool SimulatedBoard::start(const QString& flashPath, const QString& linkPath, const QString& portFilePath)
{
    // A port file left from an earlier run could otherwise be read in the loop below before the
    // new simulator has written its own.
    QFile::remove(portFilePath);
    m_logPath = flashPath + QStringLiteral(".log");
    m_process.setStandardErrorFile(m_logPath, QIODevice::Append);
    m_process.setProgram(QStringLiteral(BENCH_SIM_MEGA));
    m_process.setArguments({QStringLiteral("--flash"), flashPath, QStringLiteral("--link"), linkPath,
                            QStringLiteral("--port-file"), portFilePath, QStringLiteral("--verbose")});
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QFile file(portFilePath);
        if (file.open(QIODevice::ReadOnly)) {
            m_portPath = QString::fromUtf8(file.readAll()).trimmed();
            if (!m_portPath.isEmpty() && QFileInfo::exists(m_portPath))
                return true;
        }
        QThread::msleep(20);
    }
    stop();
    return false;
}

void SimulatedBoard::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A simulator that has not ended 5 seconds after the request is killed.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString SimulatedBoard::log() const
{
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
