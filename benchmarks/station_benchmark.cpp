// Prints how long it takes to flash 1, 2 and 4 simulated boards at once through the window ("Upload to N
// boards") against the same uploads started at once from a shell, and how far the simulated boards fell
// behind real time meanwhile. Figures only: nothing here passes or fails on timing.
#include "BenchmarkFigures.h"
#include "BenchHome.h"
#include "app/MainWindow.h"
#include "station/UploadJobList.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using BenchmarkFigures::listed;
using BenchmarkFigures::median;
using BenchmarkFigures::waitFor;

QTextStream out(stdout);

// How far one simulator fell behind real time over its run, from the line it writes when it stops.
struct Lag
{
    double worstMs = 0;   // the most it was ever behind
    double givenUpMs = 0; // real time it gave up catching up on: the chip simply ran that much later
};

Lag lagOf(const SimulatedBoard& board)
{
    static const QRegularExpression line(
        QStringLiteral("behind real time by at most ([0-9.]+) ms; ([0-9.]+) ms given up"));
    Lag lag;
    for (const QRegularExpressionMatch& match : line.globalMatch(board.log())) {
        lag.worstMs = match.captured(1).toDouble();
        lag.givenUpMs = match.captured(2).toDouble();
    }
    return lag;
}

// CPU seconds this process (the window, its GUI thread and Qt's workers) has used so far.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool plugIn(BenchHome& home, int count)
{
    for (int number = 1; number <= 4; ++number)
        home.unplugBoard(number);
    return home.plugInBoards(count);
}

// Unplugs the boards (their simulators then say how far they fell behind) and gathers that.
Lag unplug(BenchHome& home, int count)
{
    Lag lag;
    for (int number = 1; number <= count; ++number) {
        home.unplugBoard(number);
        const Lag board = lagOf(home.board(number));
        lag.worstMs = std::max(lag.worstMs, board.worstMs);
        lag.givenUpMs = std::max(lag.givenUpMs, board.givenUpMs);
    }
    return lag;
}

// The uploads started at once from a shell, one stand-in per board; seconds until the last has ended.
double fromShell(BenchHome& home, int count, const QString& image)
{
    std::vector<std::unique_ptr<QProcess>> shells;
    QElapsedTimer clock;
    clock.start();
    for (int number = 1; number <= count; ++number) {
        auto& shell = shells.emplace_back(std::make_unique<QProcess>());
        shell->start(
            QStringLiteral("/bin/bash"),
            {QStringLiteral("-c"),
             QStringLiteral("\"$1\" upload -v -t -p \"$2\" -i \"$3\" --fqbn arduino:avr:mega:cpu=atmega2560 "
                            ">/dev/null 2>&1"),
             QStringLiteral("shell"), home.toolPath(), home.boardPort(number), image});
    }
    for (const auto& shell : shells) {
        if (!shell->waitForFinished(300000) || shell->exitCode() != 0)
            return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}


QPushButton* buttonOf(MainWindow& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisibleTo(&window))
            return button;
    }
    return nullptr;
}

// The same uploads through the window: the boards ticked, its upload button pressed as an operator does;
// seconds until the window is no longer busy, every upload done and recorded.
double throughWindow(MainWindow& window, int count, const QString& image, double& cpuSeconds)
{
    WindowState& state = window.contentView().state();
    Station& station = window.contentView().station();
    if (!waitFor([&] { return !state.isCheckingInstallation() && station.boards().size() == count; }, 30000))
        return -1;
    state.setSelectedHexFile(image);
    QList<QUuid> ticked;
    for (const ArduinoBoard& board : station.boards())
        ticked.append(board.id);
    station.tickBoards(ticked);
    const QString text =
        count == 1 ? QStringLiteral("3. Upload Firmware") : QStringLiteral("Upload to %1 boards").arg(count);
    QPushButton* upload = nullptr;
    if (!waitFor([&] { return (upload = buttonOf(window, text)) && upload->isEnabled(); }, 30000))
        return -1;
    state.setConsoleOutput(QString());
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    upload->click();
    if (!state.isUploading() || !waitFor([&] { return !state.isUploading(); }, 300000))
        return -1;
    const double elapsed = clock.nsecsElapsed() / 1e9;
    cpuSeconds = processCpuSeconds() - cpuBefore;
    const qsizetype done = count == 1 ? state.consoleOutput().count(QStringLiteral("=== Upload Complete ==="))
                                      : state.consoleOutput().count(QStringLiteral(": Done\n"));
    return done == count ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int repetitions = qMax(1, qEnvironmentVariableIsSet("STATION_REPETITIONS")
                                        ? qEnvironmentVariableIntValue("STATION_REPETITIONS")
                                        : 3);
    const QString image = BenchHome::firmwarePath(QStringLiteral("alpha"));
    BenchHome home;
    if (!home.installCore()) {
        out << "could not install the core on the bench\n";
        return 1;
    }
    const QTemporaryDir data;
    ContentView::Dependencies dependencies;
    dependencies.uploadRecordFolder = data.filePath(QStringLiteral("records"));
    dependencies.settingsFile = data.filePath(QStringLiteral("settings.ini"));
    MainWindow window(std::move(dependencies));
    window.show();

    out << "Image " << QFileInfo(image).fileName() << " (" << QFileInfo(image).size() << " bytes), "
        << repetitions << " repetitions per figure, alternating shell and window\n\n";
    out << "| boards at once | from a shell (s) | through the window (s) | window / shell | the window's own "
           "CPU "
           "time per run (s) | simulators behind real time: worst, given up (ms) "
           "|\n|---|---|---|---|---|---|\n";
    out.flush();
    QMap<int, double> shellMedians, windowMedians;
    for (const int count : {1, 2, 4}) {
        QList<double> shell, windowed, windowCpu;
        Lag lag;
        for (int run = 0; run < repetitions; ++run) {
            for (const bool viaWindow : {false, true}) {
                if (!plugIn(home, count)) {
                    out << "could not plug in " << count << " boards\n";
                    return 1;
                }
                double cpu = 0;
                const double time =
                    viaWindow ? throughWindow(window, count, image, cpu) : fromShell(home, count, image);
                const Lag runLag = unplug(home, count);
                lag.worstMs = std::max(lag.worstMs, runLag.worstMs);
                lag.givenUpMs = std::max(lag.givenUpMs, runLag.givenUpMs);
                if (time >= 0)
                    (viaWindow ? windowed : shell).append(time);
                if (time >= 0 && viaWindow)
                    windowCpu.append(cpu);
            }
        }
        shellMedians[count] = median(shell);
        windowMedians[count] = median(windowed);
        out << "| " << count << " | " << listed(shell) << " (median "
            << QString::number(median(shell), 'f', 2) << ") | " << listed(windowed) << " (median "
            << QString::number(median(windowed), 'f', 2) << ") | "
            << QString::number(median(windowed) / median(shell), 'f', 2) << " | "
            << QString::number(median(windowCpu), 'f', 2) << " | " << QString::number(lag.worstMs, 'f', 0)
            << ", " << QString::number(lag.givenUpMs, 'f', 0) << " |\n";
        out.flush();
    }
    out << "\n| figure | value |\n|---|---|\n";
    out << "| ratio window / shell, 4 boards (goal ≤ 1.1) | "
        << QString::number(windowMedians[4] / shellMedians[4], 'f', 2) << " |\n";
    out << "| 4 boards / 1 board, from a shell | "
        << QString::number(shellMedians[4] / shellMedians[1], 'f', 2) << " |\n";
    out << "| 4 boards / 1 board, through the window | "
        << QString::number(windowMedians[4] / windowMedians[1], 'f', 2) << " |\n";
    return 0;
}
