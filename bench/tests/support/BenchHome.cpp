#include "BenchHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

BenchHome::BenchHome()
{
    QDir().mkpath(m_home.binPath());
    QFile::link(QStringLiteral(BENCH_ARDUINO_CLI), m_home.toolPath());
}

bool BenchHome::plugInBoard()
{
    const QString data = m_home.path() + QStringLiteral("/.arduino15");
    QDir().mkpath(data);
    QDir().mkpath(m_home.scratchPath() + QStringLiteral("/dev"));
    return m_board.start(m_home.scratchPath() + QStringLiteral("/mega2560-flash.bin"),
                         m_home.scratchPath() + QStringLiteral("/dev/cu.usbmodem1101"),
                         data + QStringLiteral("/bench-port"));
}

BenchHome::ToolRun BenchHome::runTool(const QStringList& arguments, int timeoutMs) const
{
    ToolRun run;
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(m_home.toolPath(), arguments);
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool BenchHome::installCore() const
{
    return runTool({QStringLiteral("core"), QStringLiteral("update-index")}).exitCode == 0 &&
           runTool({QStringLiteral("core"), QStringLiteral("install"), QStringLiteral("arduino:avr")})
                   .exitCode == 0;
}

QString BenchHome::firmwarePath(const QString& marker)
{
    return QStringLiteral(BENCH_FIRMWARE_DIR "/bench-") + marker + QStringLiteral(".hex");
}

QByteArray BenchHome::firmwareGreeting(const QString& marker)
{
    return "bench firmware " + marker.toUtf8() + "\r\n";
}
