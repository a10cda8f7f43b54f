// Figures for the console: streaming a chatty tool through each runner into the console pane (time
// against the same tool writing into /dev/null, the GUI thread's longest stall, peak memory against
// the transcript), and the cost of one entry against the transcript's size. Prints a Markdown
// table; never fails on a number. Usage: console-benchmark STREAM_GENERATOR [MEGABYTES]
#include "BenchmarkFigures.h"
#include "app/LargeAllocations.h"
#include "app/MainWindow.h"
#include "boards/LoggedToolRun.h"
#include "core/ConsoleLog.h"
#include "exec/ShellQuoting.h"
#include "toolchain/ShellLauncher.h"
#include "ui/ConsolePanel.h"
#include "ui/TranscriptView.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using BenchmarkFigures::median;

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

// CPU time of the calling thread: unlike the wall clock it does not count the time other programs on
// a busy machine take from it.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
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

// The longest time the GUI thread went without serving a 1 ms timer, on the wall clock and in the
// thread's own CPU time (work of its own, not time the machine gave to others).
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_lastCpuNs);
            m_lastNs = now;
            m_lastCpuNs = cpu;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_lastCpuNs = threadCpuNs();
        m_longestNs = 0;
        m_longestCpuNs = 0;
        m_timer.start();
    }
    std::pair<double, double> stop()
    {
        m_timer.stop();
        return {m_longestNs / 1e6, m_longestCpuNs / 1e6};
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
};

struct StreamFigures
{
    double seconds;
    double guiCpuSeconds;
    double longestStallMs;
    double longestCpuStallMs;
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
    const qint64 cpuStart = threadCpuNs();
    timer.start();
    run(done);
    waitUntil([&] { return done; }, 600000);
    drainEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = (threadCpuNs() - cpuStart) / 1e9;
    const auto [stall, cpuStall] = probe.stop();
    // Read before anything else is allocated here.
    const double peak = statusKilobytes("VmHWM:") / 1e3;
    qsizetype utf8Bytes = 0;
    for (const QChar c : state.consoleOutput())
        utf8Bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return {seconds,         cpuSeconds,     stall, cpuStall,
            utf8Bytes / 1e6, residentBefore, peak,  pane.layout().memoryBytes() / 1e6};
}

// The quickest of three streams (the machine may be busy with other work), with its own figures.
StreamFigures bestOfThree(WindowState& state, const TranscriptView& pane,
                          const std::function<void(bool&)>& run)
{
    StreamFigures best = stream(state, pane, run);
    for (int again = 0; again < 2; ++again) {
        const StreamFigures next = stream(state, pane, run);
        if (next.seconds < best.seconds)
            best = next;
    }
    return best;
}

void printStream(const char* runner, int megabytes, const StreamFigures& figures, double aloneSeconds)
{
    std::printf("| %s: streamed %d MB into console and pane (best of 3) | %.2f s, %.0f MB/s; GUI thread busy "
                "%.2f s |\n",
                runner, megabytes, figures.seconds, megabytes / figures.seconds, figures.guiCpuSeconds);
    std::printf("| %s: **ratio streamed / alone (goal ≤ 3)** | **%.1f** |\n", runner,
                figures.seconds / aloneSeconds);
    std::printf("| %s: **longest GUI-thread stall while streaming (goal < 16 ms)**: wall clock / the "
                "thread's own work "
                "| **%.1f ms / %.1f ms** |\n",
                runner, figures.longestStallMs, figures.longestCpuStallMs);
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
    keepLargeAllocationsInOwnPages(); // as the application's main() does
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: console-benchmark STREAM_GENERATOR [MEGABYTES]\n");
        return 2;
    }
    const QString generator = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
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
    auto* panel = window.findChild<ConsolePanel*>();
    if (!panel) {
        std::fprintf(stderr, "the window did not reach its ready state\n");
        return 1;
    }
    const TranscriptView& pane = panel->transcript();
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
    std::unique_ptr<ProcessRun> toolRun;
    const StreamFigures viaTool = bestOfThree(state, pane, [&](bool& done) {
        toolRun = startLoggedToolRun({QString::number(megabytes)}, {}, console);
        QObject::connect(toolRun.get(), &ProcessRun::finished, toolRun.get(), [&done] { done = true; });
    });
    printStream("tool runner", megabytes, viaTool, aloneSeconds);

    const ShellLauncher shell(console);
    std::unique_ptr<ProcessRun> shellRun;
    const StreamFigures viaShell = bestOfThree(state, pane, [&](bool& done) {
        shellRun = shell.start(shellQuoted(generator) + u' ' + QString::number(megabytes), {});
        QObject::connect(shellRun.get(), &ProcessRun::finished, shellRun.get(), [&done] { done = true; });
    });
    printStream("shell runner", megabytes, viaShell, aloneSeconds);

    // One entry against the transcript's size: the entry, the pane's frame and a repaint of the
    // window, in the GUI thread's CPU time. Entries are a frame apart, so each is drawn on its own.
    const QString entry = QStringLiteral("avrdude: writing flash (253952 bytes):");
    std::vector<std::pair<qsizetype, double>> entryCosts;
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1'000'000), qsizetype(10'000'000), qsizetype(50'000'000)}) {
        state.setConsoleOutput(transcriptOf(size));
        drainEvents();
        std::vector<double> costs;
        std::vector<double> wallCosts;
        for (int i = 0; i < 200; ++i) {
            QThread::msleep(17);
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuStart = threadCpuNs();
            console.appendToConsole(entry);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            window.repaint();
            costs.push_back((threadCpuNs() - cpuStart) / 1e3);
            wallCosts.push_back(timer.nsecsElapsed() / 1e3);
        }
        entryCosts.emplace_back(size, median(costs));
        std::printf("| console entry at a %lld MB transcript (median of 200: entry, frame, repaint; CPU / "
                    "wall clock) "
                    "| %.0f µs / %.0f µs |\n",
                    static_cast<long long>(size / 1'000'000), median(costs), median(wallCosts));
    }
    std::printf("| **ratio 50 MB / 0 B entry cost, CPU (goal ≤ 1.5)** | **%.2f** |\n",
                entryCosts.back().second / entryCosts.front().second);
    return 0;
}
