#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <iterator>

// What the figure-printing programs share: the middle of a set of timings, and waiting on the event loop.
namespace BenchmarkFigures {

// The middle value, or the mean of the two middle ones for an even count; 0 for none.
template <typename Values>
double median(Values values)
{
    std::sort(std::begin(values), std::end(values));
    const auto count = std::size(values);
    if (count == 0)
        return 0;
    const auto middle = std::begin(values) + count / 2;
    return count % 2 ? *middle : (*(middle - 1) + *middle) / 2;
}

// Runs the event loop until `done` holds, looking every 20 ms; false when `timeoutMs` passed first. The
// loop sleeps between looks: processEvents() with a time limit returns at once when nothing is pending,
// so a loop around it would spin and take a core from the simulators.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

// "0.54, 0.55, 0.54": each value with two decimals, for a table's cell.
inline QString listed(const QList<double>& values)
{
    QStringList texts;
    for (const double value : values)
        texts << QString::number(value, 'f', 2);
    return texts.join(QStringLiteral(", "));
}

} // namespace BenchmarkFigures
