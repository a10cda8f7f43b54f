/*
 * Builds a station on a temporary folder and an in-memory transcript, then follows its signals so
 * a test can check what it reported. Two helpers work out the station's options and dependencies
 * before it exists, which is why they take the scratch folder as an argument. The query methods
 * read the station or its record file afresh on each call, whereas the alerts, errors and
 * remembered values change only when a signal arrives.
 */
#include "StationFixture.h"

#include "Transcript.h"

#include <QFile>
#include <QJsonDocument>

namespace {

StationOptions optionsIn(const QTemporaryDir& scratch)
{
    StationOptions options;
    options.recordFolder = scratch.filePath(QStringLiteral("record"));
    return options;
}

Station::Dependencies dependenciesIn(const QTemporaryDir& scratch, const QList<BoardIdentity>& tickedBoards,
                                     std::chrono::milliseconds settling, const QString& sysRoot,
                                     std::chrono::milliseconds retryDelay)
{
    Station::Dependencies dependencies;
    dependencies.portSystem = std::make_shared<OpenPorts>();
    dependencies.firstListingSettling = settling;
    dependencies.sysRoot = sysRoot.isEmpty() ? scratch.filePath(QStringLiteral("sys")) : sysRoot;
    dependencies.retryDelay = retryDelay;
    dependencies.tickedBoards = tickedBoards;
    return dependencies;
}

} // namespace

// The station's arguments use m_scratch, console and log, so those members must stay declared
// ahead of it, and the remembered options, read back from it, after it. The starting values stand
// until the first signal replaces them.
StationFixture::StationFixture(std::chrono::milliseconds settling, const QList<BoardIdentity>& tickedBoards,
                               const QString& sysRoot, std::chrono::milliseconds retryDelay)
    : station(console, log, optionsIn(m_scratch),
              dependenciesIn(m_scratch, tickedBoards, settling, sysRoot, retryDelay))
    , rememberedOptions(station.options())
    , rememberedTicks(tickedBoards)
{
    QObject::connect(&station, &Station::optionsChanged, &station,
                     [this](const StationOptions& options) { rememberedOptions = options; });
    QObject::connect(&station, &Station::tickedBoardsToRemember, &station,
                     [this](const QList<BoardIdentity>& boards) { rememberedTicks = boards; });
    QObject::connect(&station, &Station::alertsRaised, &station,
                     [this](const AlertPolicy::Alerts& raised) { alerts.append(raised); });
    QObject::connect(&station, &Station::errorRaised, &station,
                     [this](const QString& message) { errors.append(message); });
}

QStringList StationFixture::boardPorts() const
{
    QStringList ports;
    for (const ArduinoBoard& board : station.boards())
        ports.append(board.port);
    return ports;
}

// The order is that of the list, not of the ticking, and a ticked id with no listed board adds no
// port.
QStringList StationFixture::tickedPorts() const
{
    QStringList ports;
    for (const ArduinoBoard& board : station.boards()) {
        if (station.tickedBoardIds().contains(board.id))
            ports.append(board.port);
    }
    return ports;
}

// A port that no listed board uses is passed over without an error.
void StationFixture::tick(const QStringList& ports)
{
    QList<QUuid> ids;
    for (const ArduinoBoard& board : station.boards()) {
        if (ports.contains(board.port))
            ids.append(board.id);
    }
    station.tickBoards(ids);
}

QString StationFixture::transcript() const
{
    return maskTimestamps(console.consoleOutput());
}

QList<QJsonObject> StationFixture::recordLines() const
{
    QList<QJsonObject> lines;
    QFile record(station.recorder().filePath());
    if (!record.open(QIODevice::ReadOnly))
        return lines;
    // The newline that ends the last line leaves an empty piece behind it, which is skipped.
    for (const QByteArray& line : record.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}
