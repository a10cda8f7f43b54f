// Figures for the console: the cost of one entry against the transcript's size, and streaming a
// chatty tool through the runner into the console pane. Prints a Markdown table; never fails on a
// number. Usage: console-benchmark STREAM_GENERATOR [MEGABYTES]
#include "app/MainWindow.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "boards/LoggedToolRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

QString transcriptOf(qsizetype bytes)
{
    const QString line = QStringLiteral("[3:07:42 PM] avrdude: Send: . [1b] . [01] . [00] . [03] loading address\n");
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
    ConsoleLog console(state);

    std::printf("| figure | value |\n|---|---|\n");

    // One entry against the transcript's size.
    const QString entry = QStringLiteral("avrdude: writing flash (253952 bytes):");
    std::vector<std::pair<qsizetype, double>> entryCosts;
    for (const qsizetype size : {qsizetype(0), qsizetype(1'000'000), qsizetype(10'000'000), qsizetype(50'000'000)}) {
        state.setConsoleOutput(transcriptOf(size));
        drainEvents();
        std::vector<double> costs;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            console.appendToConsole(entry);
            QCoreApplication::processEvents();
            window.repaint();
            costs.push_back(timer.nsecsElapsed() / 1e3);
        }
        entryCosts.emplace_back(size, median(costs));
        std::printf("| console entry at a %lld MB transcript (median of 200, entry + pane update + repaint) | %.1f µs |\n",
                    static_cast<long long>(size / 1'000'000), median(costs));
    }
    std::printf("| ratio 50 MB / 0 B entry cost (goal ≤ 1.5) | %.2f |\n",
                entryCosts.back().second / entryCosts.front().second);

    // The same tool output into /dev/null, the floor for streaming.
    QElapsedTimer timer;
    timer.start();
    QProcess alone;
    alone.setStandardOutputFile(QProcess::nullDevice());
    alone.setStandardErrorFile(QProcess::nullDevice());
    alone.start(generator, {QString::number(megabytes)});
    alone.waitForFinished(-1);
    const double aloneSeconds = timer.nsecsElapsed() / 1e9;

    // Streaming through the runner into the console and its pane.
    state.setConsoleOutput(QString());
    drainEvents();
    StallProbe probe;
    bool done = false;
    probe.start();
    timer.restart();
    const std::unique_ptr<ProcessRun> run = startLoggedToolRun({QString::number(megabytes)}, {}, console);
    QObject::connect(run.get(), &ProcessRun::finished, run.get(), [&] { done = true; });
    waitUntil([&] { return done; }, 600000);
    drainEvents();
    const double streamSeconds = timer.nsecsElapsed() / 1e9;
    const double longestStallMs = probe.stop();
    const double transcriptMegabytes = state.consoleOutput().toUtf8().size() / 1e6;

    std::printf("| streamed %d MB through the runner into console and pane | %.2f s, %.1f MB/s |\n", megabytes,
                streamSeconds, megabytes / streamSeconds);
    std::printf("| the same tool writing into /dev/null | %.2f s |\n", aloneSeconds);
    std::printf("| ratio streamed / alone | %.1f |\n", streamSeconds / aloneSeconds);
    std::printf("| longest GUI-thread stall while streaming (goal < 50 ms) | %.1f ms |\n", longestStallMs);
    std::printf("| transcript after the stream | %.1f MB |\n", transcriptMegabytes);
    const double peakMegabytes = statusKilobytes("VmHWM:") / 1e3;
    std::printf("| peak resident memory after the stream | %.0f MB (%.1f× the transcript) |\n", peakMegabytes,
                peakMegabytes / transcriptMegabytes);
    return 0;
}
