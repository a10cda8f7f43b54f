#include "headless/StationCommandLine.h"

#include "station/StationOptions.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StationCommandLine", text);
}

} // namespace

StationCommandLine::StationCommandLine()
    : m_station(
          QStringLiteral("station"),
          tr("Runs the flashing station without a window: uploads the image given with --image to every "
             "USB serial board plugged in, until interrupted (or once, with --once)."))
    , m_image(QStringLiteral("image"), tr("The firmware image (.hex) the station uploads."), tr("path"))
    , m_once(QStringLiteral("once"),
             tr("Uploads to the boards present (or the --port ones) at once, then ends."))
    , m_port(QStringLiteral("port"), tr("With --once: uploads only to this port (repeatable)."), tr("port"))
    , m_retries(QStringLiteral("retries"),
                tr("Tries a failed upload up to this many more times, 2 s later (0 to %1, default 0): only "
                   "when the link to the board failed (not in sync, not responding, a timeout, or the tool "
                   "going quiet before writing), and a verification mismatch once. A missing or foreign "
                   "core, a refused image, an unplugged board or a cancel are never tried again.")
                    .arg(StationOptions::maxRetries),
                tr("count"), QStringLiteral("0"))
    , m_record(QStringLiteral("record"),
               tr("The folder the upload record (uploads.jsonl) is written to (default: the window's)."),
               tr("folder"))
    , m_stationName(QStringLiteral("station-name"),
                    tr("The station's name in the upload record (default: the host's name)."), tr("name"))
    , m_json(QStringLiteral("json"), tr("Prints one JSON object per event, one a line, instead of text."))
    , m_fleet(QStringLiteral("fleet"),
              tr("Sends the upload record to this PostgreSQL fleet store (a postgresql:// address or "
                 "keyword=value pairs, never with a password: libpq reads it from ~/.pgpass, PGPASSFILE or "
                 "a service file). Station mode sends as it goes; --once sends what waits before it ends, "
                 "for at most 30 s."),
              tr("connection"))
{}

void StationCommandLine::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_station, m_image, m_once, m_port, m_retries, m_record, m_stationName, m_json, m_fleet});
}

std::variant<HeadlessOptions, QString> StationCommandLine::read(const QCommandLineParser& parser) const
{
    HeadlessOptions options;
    options.imagePath = parser.value(m_image);
    if (options.imagePath.isEmpty())
        return tr("--station needs the image to upload: --image PATH");
    options.imagePath = QDir::current().absoluteFilePath(options.imagePath);
    options.once = parser.isSet(m_once);
    options.ports = parser.values(m_port);
    if (!options.ports.isEmpty() && !options.once)
        return tr("--port chooses boards for --once; station mode takes every board plugged in");
    bool number = false;
    options.retries = parser.value(m_retries).toInt(&number);
    // The station's own retry of a job takes it, and that goes no further than the window's setting.
    if (!number || options.retries < 0 || options.retries > StationOptions::maxRetries)
        return tr("--retries takes a count from 0 to %1").arg(StationOptions::maxRetries);
    if (parser.isSet(m_record)) {
        options.recordFolder = parser.value(m_record);
        if (options.recordFolder.isEmpty())
            return tr("--record needs a folder");
        options.recordFolder = QDir::current().absoluteFilePath(options.recordFolder);
    }
    options.stationName = parser.value(m_stationName).trimmed();
    if (parser.isSet(m_stationName) && options.stationName.isEmpty())
        return tr("--station-name needs a name");
    options.json = parser.isSet(m_json);
    if (parser.isSet(QStringLiteral("fleet"))) {
        FleetStoreSettings settings{parser.value(QStringLiteral("fleet")), QString()};
        if (const std::optional<QString> refusal = settings.refusal())
            return tr("--fleet: %1").arg(refusal->section(QStringLiteral(": "), 1));
        options.fleetStore = settings;
    }
    if (!parser.positionalArguments().isEmpty())
        return tr("Unexpected argument: %1").arg(parser.positionalArguments().first());
    return options;
}
