/*
 * Sets up a Station for tests and turns its state into plain lists that can be compared. The
 * constructor settles the file locations, hands them to the station as dependencies, then connects
 * to its signals so that alerts and errors pile up in the order raised. The queries read the
 * station or its record file afresh at each call, while tick() goes the other way, from port names
 * to board ids.
 */
#include "StationFixture.h"

#include "Transcript.h"

#include <QFile>
#include <QJsonDocument>

namespace {

Station::Dependencies dependenciesIn(const QTemporaryDir& scratch, const QString& settingsFile,
                                     std::chrono::milliseconds settling, const QString& sysRoot,
                                     std::chrono::milliseconds retryDelay)
{
    Station::Dependencies dependencies;
    dependencies.portSystem = std::make_shared<OpenPorts>();
    dependencies.uploadRecordFolder = scratch.filePath(QStringLiteral("record"));
    dependencies.firstListingSettling = settling;
    dependencies.settings = std::make_shared<StationSettings>(settingsFile);
    dependencies.sysRoot = sysRoot.isEmpty() ? scratch.filePath(QStringLiteral("sys")) : sysRoot;
    dependencies.retryDelay = retryDelay;
    return dependencies;
}

} // namespace

// Members are built in the order of their declaration, whatever the order here: the scratch folder
// and settings path must come before dependenciesIn() reads them, and console and log before the
// station that is given them.
StationFixture::StationFixture(std::chrono::milliseconds settling, const QString& settingsFile,
                               const QString& sysRoot, std::chrono::milliseconds retryDelay)
    : m_settingsFile(settingsFile.isEmpty() ? m_scratch.filePath(QStringLiteral("settings.ini"))
                                            : settingsFile)
    , station(console, log, dependenciesIn(m_scratch, m_settingsFile, settling, sysRoot, retryDelay))
{
    // The fixture is no QObject, so the station itself serves as the context object that ties both
    // connections to its life.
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

QStringList StationFixture::tickedPorts() const
{
    QStringList ports;
    for (const ArduinoBoard& board : station.boards()) {
        if (station.tickedBoardIds().contains(board.id))
            ports.append(board.port);
    }
    return ports;
}

void StationFixture::tick(const QStringList& ports)
{
    // A port that no listed board has is passed over without an error, so a misspelt one shows up
    // only as missing from tickedPorts().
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
    // A record that cannot be opened, such as one not written yet, reads as no lines.
    if (!record.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : record.readAll().split('\n')) {
        // Drops the empty piece after the last newline. A line that is not a JSON object still
        // counts, as an empty object.
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}
