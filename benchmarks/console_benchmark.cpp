// Figures for the console: streaming a chatty tool through each runner into the console pane (time
// against the same tool writing into /dev/null, the GUI thread's longest stall, peak memory against
// the transcript), and the cost of one entry against the transcript's size. Prints a Markdown
// table; never fails on a number. Usage: console-benchmark STREAM_GENERATOR [MEGABYTES]
#include "app/MainWindow.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ShellQuoting.h"
#include "exec/ShellRunner.h"
#include "exec/ToolRunner.h"
#include "ui/ConsolePanel.h"
#include "ui/TranscriptView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

long statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what is resident now.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

QString transcriptOf(qsizetype bytes)
{
    const QString line =
        QStringLiteral("[3:07:42 PM] avrdude: Send: . [1b] . [01] . [00] . [03] loading address\n");
    QString text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest time the GUI thread went without serving a 1 ms timer.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_longestNs = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longestNs / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

struct StreamFigures
{
    double seconds;
    double longestStallMs;
    double transcriptMegabytes;
    double residentBeforeMegabytes;
    double peakMegabytes;
    double viewIndexMegabytes;
};

StreamFigures stream(WindowState& state, const TranscriptView& pane, const std::function<void(bool&)>& run)
{
    state.setConsoleOutput(QString());
    drainEvents();
    const double residentBefore = statusKilobytes("VmRSS:") / 1e3;
    resetPeakMemory();
    StallProbe probe;
    bool done = false;
    QElapsedTimer timer;
    probe.start();
    timer.start();
    run(done);
    waitUntil([&] { return done; }, 600000);
    drainEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double stall = probe.stop();
    return {seconds,
            stall,
            state.consoleOutput().toUtf8().size() / 1e6,
            residentBefore,
            statusKilobytes("VmHWM:") / 1e3,
            pane.layout().memoryBytes() / 1e6};
}

void printStream(const char* runner, int megabytes, const StreamFigures& figures, double aloneSeconds)
{
    std::printf("| %s: streamed %d MB into console and pane | %.2f s, %.0f MB/s |\n", runner, megabytes,
                figures.seconds, megabytes / figures.seconds);
    std::printf("| %s: **ratio streamed / alone (goal ≤ 3)** | **%.1f** |\n", runner,
                figures.seconds / aloneSeconds);
    std::printf("| %s: **longest GUI-thread stall while streaming (goal < 16 ms)** | **%.1f ms** |\n", runner,
                figures.longestStallMs);
    std::printf("| %s: **peak resident memory during the stream (goal ≤ 3× the transcript)** | **%.0f MB "
                "(%.1f× the %.1f MB transcript)** |\n",
                runner, figures.peakMegabytes, figures.peakMegabytes / figures.transcriptMegabytes,
                figures.transcriptMegabytes);
    std::printf("| %s: resident before the stream (window, fonts, Qt) | %.0f MB |\n", runner,
                figures.residentBeforeMegabytes);
    std::printf("| %s: the pane's line index after the stream | %.1f MB |\n", runner,
                figures.viewIndexMegabytes);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: console-benchmark STREAM_GENERATOR [MEGABYTES]\n");
        return 2;
    }
    const QString generator = QString::fromLocal8Bit(argv[1]);
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;

    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/bin"));
    QFile::link(generator, home.path() + QStringLiteral("/bin/arduino-cli"));
    qputenv("HOME", QFile::encodeName(home.path()));

    MainWindow window;
    window.resize(900, 800);
    window.show();
    WindowState& state = window.contentView().state();
    waitUntil([&] { return !state.isCheckingInstallation(); }, 10000);
    drainEvents();
    const TranscriptView& pane = window.findChild<ConsolePanel*>()->transcript();
    ConsoleLog console(state);

    std::printf("| figure | value |\n|---|---|\n");

    // The same tool output into /dev/null, the floor for streaming (best of three).
    double aloneSeconds = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess alone;
        alone.setStandardOutputFile(QProcess::nullDevice());
        alone.setStandardErrorFile(QProcess::nullDevice());
        alone.start(generator, {QString::number(megabytes)});
        alone.waitForFinished(-1);
        aloneSeconds = std::min(aloneSeconds, timer.nsecsElapsed() / 1e9);
    }
    std::printf("| the tool writing %d MB into /dev/null (best of 3) | %.2f s |\n", megabytes, aloneSeconds);

    // The tool runner keeps the run's whole output for its caller as well; the shell runner does not.
    ToolRunner toolRunner(console);
    const StreamFigures viaTool = stream(state, pane, [&](bool& done) {
        toolRunner.runArduinoCli(home.path() + QStringLiteral("/bin/arduino-cli"),
                                 {QString::number(megabytes)},
                                 [&done](std::optional<QString>, std::optional<QString>) { done = true; });
    });
    printStream("tool runner", megabytes, viaTool, aloneSeconds);

    ShellRunner shellRunner(console);
    const StreamFigures viaShell = stream(state, pane, [&](bool& done) {
        shellRunner.runShellCommand(
            shellQuoted(generator) + u' ' + QString::number(megabytes), ShellRunner::OutputMode::Streamed,
            [&done](int) { done = true; }, [&done](const QString&) { done = true; });
    });
    printStream("shell runner", megabytes, viaShell, aloneSeconds);

    // One entry against the transcript's size: the entry, the pane's frame and a repaint. Entries
    // are a frame apart, so each one is drawn on its own (the dearest case).
    const QString entry = QStringLiteral("avrdude: writing flash (253952 bytes):");
    std::vector<std::pair<qsizetype, double>> entryCosts;
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1'000'000), qsizetype(10'000'000), qsizetype(50'000'000)}) {
        state.setConsoleOutput(transcriptOf(size));
        drainEvents();
        std::vector<double> costs;
        for (int i = 0; i < 200; ++i) {
            QThread::msleep(17);
            QElapsedTimer timer;
            timer.start();
            console.appendToConsole(entry);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            window.repaint();
            costs.push_back(timer.nsecsElapsed() / 1e3);
        }
        entryCosts.emplace_back(size, median(costs));
        std::printf(
            "| console entry at a %lld MB transcript (median of 200, entry + frame + repaint) | %.1f µs |\n",
            static_cast<long long>(size / 1'000'000), median(costs));
    }
    std::printf("| **ratio 50 MB / 0 B entry cost (goal ≤ 1.5)** | **%.2f** |\n",
                entryCosts.back().second / entryCosts.front().second);
    return 0;
}
