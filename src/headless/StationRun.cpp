#include "headless/StationRun.h"

#include "headless/HeadlessStation.h"
#include "headless/SignalNotifier.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Where the events go. Once standard output is gone (its reader closed the pipe), what is still to be
// said, the summary above all, goes to standard error.
class EventPrinter
{
public:
    explicit EventPrinter(bool json)
        : m_json(json)
    {}

    void print(const StationEvent& event)
    {
        const QByteArray line = (m_json ? event.jsonLine() : event.textLine().toLocal8Bit()) + '\n';
        const bool toError = m_outputGone || (!m_json && event.isFailure());
        if (!toError && write(stdout, line))
            return;
        if (!toError)
            m_outputGone = true;
        write(stderr, line);
    }

private:
    static bool write(std::FILE* stream, const QByteArray& line)
    {
        // Each line as it happens, even into a pipe.
        return std::fputs(line.constData(), stream) >= 0 && std::fflush(stream) == 0;
    }

    bool m_json;
    bool m_outputGone = false;
};

} // namespace

int runStation(const HeadlessOptions& options, const QString& sysRoot)
{
    SignalNotifier processSignals;
    HeadlessStation::Dependencies dependencies;
    dependencies.sysRoot = sysRoot;
    HeadlessStation station(options, std::move(dependencies));
    QObject::connect(&processSignals, &SignalNotifier::interrupted, &station, &HeadlessStation::interrupt);
    QObject::connect(&processSignals, &SignalNotifier::userSignalled, &station,
                     &HeadlessStation::useChangedImage);
    EventPrinter printer(options.json);
    QObject::connect(&station, &HeadlessStation::happened, &station,
                     [&printer](const StationEvent& event) { printer.print(event); });
    QObject::connect(&station, &HeadlessStation::ended, &station,
                     [](int exitCode) { QCoreApplication::exit(exitCode); });
    station.start();
    return QCoreApplication::exec();
}
