#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include "fleet/FleetStoreSettings.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What `--station` was asked to do.
struct HeadlessOptions
{
    QString imagePath;
    // Upload to the boards present once, then end; otherwise station mode until interrupted.
    bool once = false;
    // Only these ports (with --once); empty: every USB serial board present.
    QStringList ports;
    // How many more times a failed upload is tried (0 to StationOptions::maxRetries).
    int retries = 0;
    // The folder uploads.jsonl is written to; empty: the window's.
    QString recordFolder;
    // The station's name in the record; empty: the host's name.
    QString stationName;
    // One JSON object per event instead of lines for people.
    bool json = false;
    // --fleet: the fleet store the record is sent to (station mode as it goes; --once before it ends).
    std::optional<FleetStoreSettings> fleetStore;

    bool operator==(const HeadlessOptions&) const = default;
};

// The options of the station without a window, added to the program's own parser so that --help lists
// them beside the others.
class StationCommandLine
{
public:
    StationCommandLine();

    void addTo(QCommandLineParser& parser) const;
    bool asksForStation(const QCommandLineParser& parser) const { return parser.isSet(m_station); }
    // The options of a parsed command line that asks for the station, or why they cannot be used.
    std::variant<HeadlessOptions, QString> read(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_station;
    QCommandLineOption m_image;
    QCommandLineOption m_once;
    QCommandLineOption m_port;
    QCommandLineOption m_retries;
    QCommandLineOption m_record;
    QCommandLineOption m_stationName;
    QCommandLineOption m_json;
    QCommandLineOption m_fleet;
};
