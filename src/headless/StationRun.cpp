#include "headless/StationRun.h"

#include "headless/HeadlessStation.h"
#include "headless/SignalNotifier.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void print(const StationEvent& event, bool json)
{
    const QByteArray line = (json ? event.jsonLine() : event.textLine().toLocal8Bit()) + '\n';
    std::FILE* const stream = !json && event.isFailure() ? stderr : stdout;
    // Each line as it happens, even into a pipe.
    std::fputs(line.constData(), stream);
    std::fflush(stream);
}

} // namespace

int runStation(const HeadlessOptions& options)
{
    SignalNotifier processSignals;
    HeadlessStation station(options, {});
    QObject::connect(&processSignals, &SignalNotifier::interrupted, &station, &HeadlessStation::interrupt);
    QObject::connect(&processSignals, &SignalNotifier::userSignalled, &station,
                     &HeadlessStation::useChangedImage);
    QObject::connect(&station, &HeadlessStation::happened, &station,
                     [json = options.json](const StationEvent& event) { print(event, json); });
    QObject::connect(&station, &HeadlessStation::ended, &station,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    station.start();
    return QCoreApplication::exec();
}
