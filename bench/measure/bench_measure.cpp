// Prints how long one upload of the test firmware takes through the application and through the
// stand-in run straight from a shell, and how much CPU the simulated board uses. Figures only: nothing
// here passes or fails on timing.
#include "BenchHome.h"
#include "app/MainWindow.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace {

QTextStream out(stdout);

// CPU seconds the process has used so far (user + system), from /proc.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself contain spaces or a ')', so splitting
    // starts two characters past the last ')', at the state field.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields after the command: state is index 0, so utime and stime are 11 and 12.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Takes the list by value because sorting reorders it, so the caller's list stays in run order. An
// even count averages the two middle values (1, 2, 4, 9 gives 3), and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

QString list(const QList<double>& values)
{
    QStringList texts;
    for (const double value : values)
        texts << QString::number(value, 'f', 3);
    return texts.join(QStringLiteral(", "));
}

struct Measured
{
    // Stays negative unless an upload succeeded: both upload functions return a default Measured
    // on failure, and main leaves those runs out of its figures.
    double seconds = -1;
    double simulatorCpuPercent = 0;
};

Measured uploadFromShell(BenchHome& home, const QString& image)
{
    const double cpuBefore = cpuSeconds(home.board().processId());
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    // The word "shell" fills $0, so the tool, port and image arrive as $1 to $3. Passed this way
    // and quoted in the script, paths with spaces stay whole.
    shell.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"),
         QStringLiteral("\"$1\" upload -v -t -p \"$2\" -i \"$3\" --fqbn arduino:avr:mega:cpu=atmega2560 "
                        ">/dev/null 2>&1"),
         QStringLiteral("shell"), home.toolPath(), home.boardPort(), image});
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
        return {};
    const double seconds = clock.nsecsElapsed() / 1e9;
    // CPU seconds over elapsed seconds, as a share of one core: 1.2 CPU seconds during a 4 second
    // upload gives 30.
    return {seconds, 100 * (cpuSeconds(home.board().processId()) - cpuBefore) / seconds};
}

// Finds the button by its exact caption, so changing that caption in the window makes the runs
// through it come back unmeasured. Returns null when no visible button matches.
QPushButton* uploadButton(MainWindow& window)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("3. Upload Firmware") && button->isVisibleTo(&window))
            return button;
    }
    return nullptr;
}

// Presses the window's upload button, as an operator would, and waits for the complete banner.
Measured uploadThroughWindow(BenchHome& home, MainWindow& window, const QString& image)
{
    WindowState& state = window.contentView().state();
    Station& station = window.contentView().station();
    QElapsedTimer ready;
    ready.start();
    // The board is the one the window lists: the station only uploads to boards it knows.
    while ((state.isCheckingInstallation() || station.boards().isEmpty()) && ready.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    state.setSelectedHexFile(image);
    // The wait above also ends after 10 seconds, so the list can still be empty here, and first()
    // needs at least one board.
    if (station.boards().isEmpty())
        return {};
    // Ticks only the first listed board, then lets pending events run before the button's enabled
    // state is read.
    station.tickBoards({station.boards().first().id});
    QCoreApplication::processEvents();
    QPushButton* button = uploadButton(window);
    if (!button || !button->isEnabled())
        return {};
    const double cpuBefore = cpuSeconds(home.board().processId());
    QElapsedTimer clock;
    clock.start();
    button->click();
    // Slots connected directly to the button have run by the time click() returns, so a state that
    // is not uploading here counts as a failed run instead of being waited on.
    if (!state.isUploading())
        return {};
    while (state.isUploading() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The end of uploading does not say how it ended; only the banner in the console marks a
    // success.
    if (state.isUploading() || !state.consoleOutput().contains(QStringLiteral("=== Upload Complete ===")))
        return {};
    // Empties the console so this run's banner cannot make the next run look complete.
    state.setConsoleOutput(QString());
    return {seconds, 100 * (cpuSeconds(home.board().processId()) - cpuBefore) / seconds};
}

double idleCpuPercent(BenchHome& home, int milliseconds)
{
    const double before = cpuSeconds(home.board().processId());
    QThread::msleep(milliseconds);
    return 100 * (cpuSeconds(home.board().processId()) - before) / (milliseconds / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Five runs when the variable is unset. Text that is not a number reads as 0, which qMax
    // raises to 1, as it does a negative count.
    const int repetitions = qMax(1, qEnvironmentVariableIsSet("BENCH_REPETITIONS")
                                        ? qEnvironmentVariableIntValue("BENCH_REPETITIONS")
                                        : 5);
    const QString image = BenchHome::firmwarePath(QStringLiteral("alpha"));

    BenchHome home;
    if (!home.plugInBoard() || !home.installCore()) {
        out << "could not start the simulated board or install the core\n";
        return 1;
    }
    out << "Simulated board on " << home.boardPort() << ", image " << image << ", " << repetitions
        << " repetitions\n";
    // Has to come before the first upload: this home is new, so the board's flash file does not
    // exist yet and the chip has no program to leave the bootloader for.
    out << "Simulator CPU, idle with erased flash (bootloader polling): "
        << QString::number(idleCpuPercent(home, 3000), 'f', 1) << " % of one core\n";
    out.flush();

    // Created after BenchHome has pointed HOME at the temporary folder and the core is installed.
    // As a later local it is also destroyed first, while that home still exists.
    MainWindow window;
    window.show();
    QList<double> shellTimes, windowTimes, uploadCpu;
    // Shell and window uploads alternate, so a slow change in the machine's load falls on both
    // sets of times.
    for (int i = 0; i < repetitions; ++i) {
        const Measured shell = uploadFromShell(home, image);
        const Measured app = uploadThroughWindow(home, window, image);
        if (shell.seconds >= 0) {
            shellTimes << shell.seconds;
            uploadCpu << shell.simulatorCpuPercent;
        }
        if (app.seconds >= 0) {
            windowTimes << app.seconds;
            uploadCpu << app.simulatorCpuPercent;
        }
    }
    out << "Simulator CPU, idle with the test firmware running: "
        << QString::number(idleCpuPercent(home, 3000), 'f', 1) << " % of one core\n";
    out << "Upload from a shell (s):           " << list(shellTimes) << "  median "
        << QString::number(median(shellTimes), 'f', 3) << "\n";
    if (windowTimes.isEmpty()) {
        out << "Upload through the application: not measured (the window did not run an upload)\n";
    } else {
        out << "Upload through the application (s): " << list(windowTimes) << "  median "
            << QString::number(median(windowTimes), 'f', 3) << "\n";
        // Above 1 the application is slower: medians of 5.0 and 4.0 seconds print 1.25.
        out << "Ratio application / shell (medians): "
            << QString::number(median(windowTimes) / median(shellTimes), 'f', 2) << "\n";
    }
    // This list pools the shell and window runs, so the median covers both ways of uploading.
    out << "Simulator CPU while uploading (median over runs): " << QString::number(median(uploadCpu), 'f', 1)
        << " % of one core\n";
    return 0;
}
