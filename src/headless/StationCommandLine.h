#pragma once

#include "serial/SerialNumberScheme.h"
#include "bootcheck/BootCheckSettings.h"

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
    // --retries was given (it then overrides a job's).
    bool retriesGiven = false;
    // The folder uploads.jsonl is written to; empty: the window's.
    QString recordFolder;
    // The station's name in the record; empty: the host's name.
    QString stationName;
    // One JSON object per event instead of lines for people.
    bool json = false;
    // --serial-*: each board gets a number of its own; none: the same bytes for every board.
    std::optional<SerialNumberScheme> serialNumbers;
    // --check-pattern (with --check-seconds, --check-baud): the boot check after each upload; none: off.
    std::optional<BootCheckSettings> bootCheck;
    // The production job (.vfjob) the station runs by, its full path; empty: none. It names the image
    // (imagePath stays empty); the flags given beside it are listed in `givenBesideJob`.
    QString jobPath;
    // The flags given with a job, as the run's first line echoes them: "--retries 2", "--record /srv/r".
    // --retries and --record override the job's values.
    QStringList givenBesideJob;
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
    // The job file given with --job, as a full path; empty when none. The window opens it at launch.
    QString jobPath(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_station;
    QCommandLineOption m_image;
    QCommandLineOption m_once;
    QCommandLineOption m_port;
    QCommandLineOption m_retries;
    QCommandLineOption m_record;
    QCommandLineOption m_stationName;
    QCommandLineOption m_json;
    QCommandLineOption m_serialAddress;
    QCommandLineOption m_serialFormat;
    QCommandLineOption m_serialFirst;
    QCommandLineOption m_serialLast;
    QCommandLineOption m_serialWidth;
    QCommandLineOption m_serialPrefix;
    QCommandLineOption m_serialFile;
    QCommandLineOption m_checkPattern;
    QCommandLineOption m_checkSeconds;
    QCommandLineOption m_checkBaud;
    QCommandLineOption m_job;

    std::variant<std::optional<SerialNumberScheme>, QString>
    readSerialNumbers(const QCommandLineParser& parser) const;
    QCommandLineOption m_fleet;
};
