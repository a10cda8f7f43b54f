// Cost of console entries logged back to back (appendToConsole, the pane's index, and the frames
// the pane draws meanwhile) on an empty transcript and on a 50 MB one, and for contrast the cost of
// taking a 50 MB transcript anew.
#include "core/ConsoleLog.h"
#include "ui/ConsolePanel.h"
#include "ui/TranscriptView.h"
#include "ui/WindowState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

constexpr int entriesPerRun = 300;
constexpr qsizetype bigTranscriptChars = qsizetype(50) * 1024 * 1024;

struct Figures
{
    double medianUs;
    double meanUs;
    double worstUs;
};

Figures appendEntries(ConsoleLog& console)
{
    std::vector<double> costs;
    costs.reserve(entriesPerRun);
    QElapsedTimer timer;
    for (int entry = 0; entry < entriesPerRun; ++entry) {
        const QString line =
            QStringLiteral("avrdude: writing flash (%1 bytes), block %2 of 100 done").arg(25462).arg(entry);
        timer.start();
        console.appendToConsole(line);
        QCoreApplication::processEvents(); // the pane's frame, when one is due
        costs.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (const double cost : costs)
        sum += cost;
    return {sorted[sorted.size() / 2], sum / costs.size(), sorted.back()};
}

QString bigTranscript()
{
    const QString line =
        QStringLiteral("[3:07:42 PM] avrdude: reading input file \"firmware.hex\" for flash, block ......\n");
    QString text;
    text.reserve(bigTranscriptChars + line.size());
    while (text.size() < bigTranscriptChars)
        text += line;
    return text;
}

void print(QTextStream& out, const char* label, const Figures& figures)
{
    out << label << ": median " << QString::number(figures.medianUs, 'f', 1) << " us, mean "
        << QString::number(figures.meanUs, 'f', 1) << " us, worst "
        << QString::number(figures.worstUs, 'f', 1) << " us per entry (" << entriesPerRun << " entries)\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTextStream out(stdout);

    WindowState state;
    ConsoleLog console(state);
    ConsolePanel panel(state);
    panel.resize(600, 260);
    panel.show();
    QCoreApplication::processEvents();

    print(out, "empty transcript", appendEntries(console));

    QElapsedTimer timer;
    {
        // Not kept here, so the state holds the only copy, as in the application.
        const QString big = bigTranscript();
        timer.start();
        state.setConsoleOutput(big);
    }
    QCoreApplication::processEvents();
    out << "replacing the transcript with " << state.consoleOutput().size() / (1024 * 1024)
        << " M characters (indexed whole, done once): " << timer.elapsed() << " ms\n";
    out.flush();

    print(out, "50 MB transcript", appendEntries(console));
    out << "transcript now " << state.consoleOutput().size() << " characters, pane "
        << panel.transcript().lineCount() << " lines\n";
    return 0;
}
