/*
 * Declares the options of the windowless station, adds them to a parser, and turns the parsed
 * result into a HeadlessOptions or into one translated sentence saying why it cannot be used.
 * Reading stops at the first refusal, so the order of the checks decides which sentence is given.
 * The serial number flags are gathered into a JSON section and read from there, and refusals are
 * then put back into the spelling of the flags. Beside a job, the given flags are also kept as
 * text for the run's first line. The options have to be added before the parser parses.
 */
#include "headless/StationCommandLine.h"

#include "station/StationOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <algorithm>

namespace {

// Looks the texts up under the class's name as context, since the class is no QObject with a tr()
// of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("StationCommandLine", text);
}

} // namespace

// An option with a value name, the third argument, takes a value; those without one (--station,
// --once, --json) are plain switches. Only --retries has a default, so its value reads as 0 when
// the flag is absent, while isSet() still says it was not given.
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
    , m_serialAddress(
          QStringLiteral("serial-address"),
          tr("Writes a serial number of its own into each board's copy of the image, at this flash "
             "address (0x3D000 or a decimal number; below the bootloader at 0x3E000)."),
          tr("address"))
    , m_serialFormat(QStringLiteral("serial-format"),
                     tr("How the number is written: uint32le (4 bytes, least significant first) or ascii "
                        "(--serial-prefix, then --serial-width decimal digits)."),
                     tr("format"))
    , m_serialFirst(QStringLiteral("serial-first"), tr("The first number of the pool."), tr("number"))
    , m_serialLast(QStringLiteral("serial-last"), tr("The last number of the pool."), tr("number"))
    , m_serialWidth(QStringLiteral("serial-width"), tr("With --serial-format ascii: how many digits."),
                    tr("digits"))
    , m_serialPrefix(QStringLiteral("serial-prefix"),
                     tr("With --serial-format ascii: printable ASCII written before the digits."), tr("text"))
    , m_serialFile(QStringLiteral("serial-file"),
                   tr("The pool's numbers from this file, one a line, in place of --serial-first and "
                      "--serial-last."),
                   tr("path"))
    , m_checkPattern(QStringLiteral("check-pattern"),
                     tr("After each successful upload, opens the board's serial port (which restarts it) and "
                        "passes the board only when it prints a line matching this regular expression; "
                        "{serial} stands for the serial number flashed into it."),
                     tr("regex"))
    , m_checkSeconds(QStringLiteral("check-seconds"),
                     tr("How long the boot check waits for the line (%1 to %2 s, default %3).")
                         .arg(BootCheckSettings::minSeconds)
                         .arg(BootCheckSettings::maxSeconds)
                         .arg(BootCheckSettings::defaultSeconds),
                     tr("seconds"))
    , m_checkBaud(QStringLiteral("check-baud"),
                  tr("The baud rate the boot check reads the board at (default %1).")
                      .arg(BootCheckSettings::defaultBaud),
                  tr("rate"))
    , m_job(
          QStringLiteral("job"),
          tr("Runs by this production job file (.vfjob): its image, retries, time limits, slot names, "
             "record folder, serial numbers, boot check and fleet store. --retries and --record given beside "
             "it override the job's, and --serial-*, --check-* and --fleet the job's section as a whole; "
             "--image cannot be given with it."),
          tr("file"))
    , m_fleet(QStringLiteral("fleet"),
              tr("Sends the upload record to this PostgreSQL fleet store (a postgresql:// address or "
                 "keyword=value pairs, never with a password: libpq reads it from ~/.pgpass, PGPASSFILE or "
                 "a service file). Station mode sends as it goes; --once sends what waits before it ends, "
                 "for at most 30 s."),
              tr("connection"))
{}

// Call this before the parser parses: QCommandLineParser reports a flag it has not been told of as
// an error.
void StationCommandLine::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_station, m_image, m_job, m_once, m_port, m_retries, m_record, m_stationName, m_json,
                       m_serialAddress, m_serialFormat, m_serialFirst, m_serialLast, m_serialWidth,
                       m_serialPrefix, m_serialFile, m_checkPattern, m_checkSeconds, m_checkBaud, m_fleet});
}

// Fills a local HeadlessOptions step by step and returns it only after the last check, so a caller
// never gets a half-read one. Paths are made absolute here, against the working folder of this
// moment: "jobs/a.vfjob" given in /srv becomes "/srv/jobs/a.vfjob".
std::variant<HeadlessOptions, QString> StationCommandLine::read(const QCommandLineParser& parser) const
{
    HeadlessOptions options;
    if (parser.isSet(m_job)) {
        // The job names its image by path and SHA-256: another image beside it would be neither.
        if (parser.isSet(m_image))
            return tr("--image cannot be given with --job: the job names its image");
        // Tested before the path is made absolute: QDir turns an empty name into the working
        // folder itself, which would no longer look empty. The image and the record folder are
        // tested first for the same reason.
        if (parser.value(m_job).isEmpty())
            return tr("--job needs a job file");
        options.jobPath = QDir::current().absoluteFilePath(parser.value(m_job));
    } else {
        options.imagePath = parser.value(m_image);
        // Catches both a missing --image and one given with an empty value.
        if (options.imagePath.isEmpty())
            return tr("--station needs the image to upload: --image PATH (or a job: --job FILE)");
        options.imagePath = QDir::current().absoluteFilePath(options.imagePath);
    }
    options.once = parser.isSet(m_once);
    // Collects every --port given, in order; an empty list stands for no choice, not for no board.
    options.ports = parser.values(m_port);
    if (!options.ports.isEmpty() && !options.once)
        return tr("--port chooses boards for --once; station mode takes every board plugged in");
    // Tells whether the last text read was a number; the boot check's seconds and baud rate use it
    // again below.
    bool number = false;
    // toInt() gives 0 for text such as "two" and for a number too large for an int. As 0 is also a
    // valid count, only the flag tells them apart.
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
    // Trimmed before the test, so a name of spaces only is refused when the flag is given. Without
    // the flag the name stays empty, which stands for the host's name.
    options.stationName = parser.value(m_stationName).trimmed();
    if (parser.isSet(m_stationName) && options.stationName.isEmpty())
        return tr("--station-name needs a name");
    options.json = parser.isSet(m_json);
    // Three results are possible: a refusal, no scheme because no --serial-* flag was given, or a
    // scheme. The last two both land in options.serialNumbers, where an empty optional means the
    // same bytes for every board.
    std::variant<std::optional<SerialNumberScheme>, QString> serialNumbers = readSerialNumbers(parser);
    if (const QString* refusal = std::get_if<QString>(&serialNumbers))
        return *refusal;
    options.serialNumbers = std::get<std::optional<SerialNumberScheme>>(serialNumbers);
    // The pattern switches the boot check on. Seconds and baud rate not given keep what a new
    // BootCheckSettings holds, and each given one must both read as a number and pass the
    // settings' own check.
    if (parser.isSet(m_checkPattern)) {
        BootCheckSettings check;
        check.pattern = parser.value(m_checkPattern);
        if (const QString problem = BootCheckSettings::patternProblem(check.pattern); !problem.isEmpty())
            return tr("--check-pattern: %1").arg(problem);
        if (parser.isSet(m_checkSeconds)) {
            check.seconds = parser.value(m_checkSeconds).toInt(&number);
            if (!number || !BootCheckSettings::secondsProblem(check.seconds).isEmpty())
                return tr("--check-seconds takes a number of seconds from %1 to %2")
                    .arg(BootCheckSettings::minSeconds)
                    .arg(BootCheckSettings::maxSeconds);
        }
        if (parser.isSet(m_checkBaud)) {
            check.baud = parser.value(m_checkBaud).toInt(&number);
            if (!number || !BootCheckSettings::baudProblem(check.baud).isEmpty())
                return tr("--check-baud takes a baud rate from %1 to %2")
                    .arg(BootCheckSettings::minBaud)
                    .arg(BootCheckSettings::maxBaud);
        }
        options.bootCheck = check;
    } else if (parser.isSet(m_checkSeconds) || parser.isSet(m_checkBaud)) {
        // Without a pattern there is no check for these two to adjust, so they are refused rather
        // than silently dropped.
        return tr("--check-seconds and --check-baud go with --check-pattern");
    }
    // Kept apart from the count, because "--retries 0" and no flag at all both read as 0, and only
    // the first may override a job's value.
    options.retriesGiven = parser.isSet(m_retries);
    if (!options.jobPath.isEmpty()) {
        // These are echoed as read, not as typed: "--record out" given in /srv is listed as
        // "--record /srv/out", and "--retries 02" as "--retries 2".
        if (options.retriesGiven)
            options.givenBesideJob.append(QStringLiteral("--retries %1").arg(options.retries));
        if (parser.isSet(m_record))
            options.givenBesideJob.append(QStringLiteral("--record %1").arg(options.recordFolder));
        if (parser.isSet(m_stationName))
            options.givenBesideJob.append(QStringLiteral("--station-name %1").arg(options.stationName));
    }
    if (parser.isSet(QStringLiteral("fleet"))) {
        FleetStoreSettings settings{parser.value(QStringLiteral("fleet")), QString()};
        // Drops what stands before the first ": " of the refusal, since the flag's name takes its
        // place. Later ones stay: "a: b: c" gives "b: c".
        if (const std::optional<QString> refusal = settings.refusal())
            return tr("--fleet: %1").arg(refusal->section(QStringLiteral(": "), 1));
        options.fleetStore = settings;
    }
    if (!options.jobPath.isEmpty()) {
        // Each of these replaces the job's section as a whole: echoed as given, so the run's first line says
        // which of the job's sections this run does not go by. A connection never holds a password.
        for (const QCommandLineOption* option :
             {&m_serialAddress, &m_serialFormat, &m_serialFirst, &m_serialLast, &m_serialWidth,
              &m_serialPrefix, &m_serialFile, &m_checkPattern, &m_checkSeconds, &m_checkBaud, &m_fleet}) {
            if (!parser.isSet(*option))
                continue;
            // The number file is shown as the scheme holds it. Reading through serialNumbers needs
            // no test here: with --serial-file set, readSerialNumbers() gives either a scheme or a
            // refusal, and a refusal has already returned above.
            const QString value =
                option == &m_serialFile ? options.serialNumbers->numberFile : parser.value(*option);
            // Each of these options has a single name, so the first is the flag as typed, for
            // example "--serial-width 6".
            options.givenBesideJob.append(QStringLiteral("--%1 %2").arg(option->names().constFirst(), value));
        }
    }
    // The station takes no bare arguments. As this test comes last, "--station a.hex" is refused
    // for its missing --image, while a stray word beside a complete set of flags is named here.
    if (!parser.positionalArguments().isEmpty())
        return tr("Unexpected argument: %1").arg(parser.positionalArguments().first());
    return options;
}

// Puts the given flags into a JSON section and lets SerialNumberScheme read it. Only what the
// command line alone can know is tested here: which flags are present, and whether the numeric
// ones are whole numbers. Address, format and prefix go in as typed.
std::variant<std::optional<SerialNumberScheme>, QString>
StationCommandLine::readSerialNumbers(const QCommandLineParser& parser) const
{
    const QList<const QCommandLineOption*> all{&m_serialAddress, &m_serialFormat, &m_serialFirst,
                                               &m_serialLast,    &m_serialWidth,  &m_serialPrefix,
                                               &m_serialFile};
    // One flag of the group is enough to ask for serial numbers: --serial-prefix alone leads to
    // the refusal about address and format, not to a run without numbers.
    if (std::ranges::none_of(all,
                             [&parser](const QCommandLineOption* option) { return parser.isSet(*option); }))
        return std::nullopt;
    if (!parser.isSet(m_serialAddress) || !parser.isSet(m_serialFormat))
        return tr("Serial numbers need --serial-address ADDR and --serial-format uint32le|ascii");
    // The same rules and words as a job file's section: the command line builds that section.
    QJsonObject section{{u"address"_qs, parser.value(m_serialAddress)},
                        {u"format"_qs, parser.value(m_serialFormat)}};
    // Accepts whole numbers without a minus sign only: "1.5", "-1" and empty text give no value.
    // The result is a double because that is how a JSON number is inserted into the section.
    const auto number = [&parser](const QCommandLineOption& option) -> std::optional<double> {
        bool ok = false;
        const qulonglong value = parser.value(option).toULongLong(&ok);
        return ok ? std::optional(double(value)) : std::nullopt;
    };
    // The key serves twice, as the section's field and as the end of the flag's name in the
    // refusal: "width" gives "--serial-width takes a whole number". Flags not given leave their
    // key out, so the scheme's reader can tell absent from zero.
    for (const auto& [option, key] :
         {std::pair{&m_serialFirst, u"first"_qs}, std::pair{&m_serialLast, u"last"_qs},
          std::pair{&m_serialWidth, u"width"_qs}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<double> value = number(*option);
        if (!value)
            return tr("--serial-%1 takes a whole number").arg(key);
        section.insert(key, *value);
    }
    if (parser.isSet(m_serialPrefix))
        section.insert(u"prefix"_qs, parser.value(m_serialPrefix));
    if (parser.isSet(m_serialFile)) {
        // Given on the command line, a relative path is the working folder's.
        section.insert(u"file"_qs, QDir::current().absoluteFilePath(parser.value(m_serialFile)));
    } else if (!parser.isSet(m_serialFirst) || !parser.isSet(m_serialLast)) {
        // The numbers need a source: both ends of the pool, or a file. With a file the ends are
        // not asked for, but any given beside it are already in the section and reach the scheme's
        // reader too.
        return tr("Serial numbers need --serial-first N and --serial-last N, or --serial-file PATH");
    }
    std::variant<SerialNumberScheme, QString> read = SerialNumberScheme::fromJobSection(section);
    if (const QString* refusal = std::get_if<QString>(&read)) {
        // The section's field names, as the command line spells them.
        QString said = *refusal;
        // Turns "serialNumbers.first" into "--serial-first" wherever it stands in the sentence. No
        // key is the beginning of another, so the order of the replacements does not matter.
        for (const QString& key : {u"address"_qs, u"format"_qs, u"first"_qs, u"last"_qs, u"width"_qs,
                                   u"prefix"_qs, u"file"_qs, u"placeholder"_qs})
            said.replace(u"serialNumbers."_qs + key, u"--serial-"_qs + key);
        return said;
    }
    return std::optional(std::get<SerialNumberScheme>(read));
}

// Makes none of read()'s checks, so it also serves a command line that does not ask for the
// station. The empty case is kept apart because QDir would make the working folder's path of it.
QString StationCommandLine::jobPath(const QCommandLineParser& parser) const
{
    const QString path = parser.value(m_job);
    return path.isEmpty() ? QString() : QDir::current().absoluteFilePath(path);
}
