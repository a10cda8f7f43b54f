/*
 * Turns the program's arguments into one request before any window exists. readCommandLine
 * declares the options, parses, and then works through the possible answers in a fixed order:
 * parse errors, version, help, the fleet report, the station and last the window. The first that
 * applies returns, so a later case can rely on the earlier ones not holding. Refusals and texts to
 * print are wrapped by replying; nothing is printed or run here.
 */
#include "app/CommandLine.h"

#include "app/ProjectMetadata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// The options Qt's application objects read themselves, with whether each takes a value. Declared but
// hidden, so that they are not refused as unknown and their values are not taken for file names.
struct QtOption
{
    const char* name;
    bool takesValue;
};
// An entry with the wrong takesValue would shift the parse: a value of an option marked false
// would be left over as a positional argument, and an option wrongly marked true would swallow the
// next argument.
constexpr QtOption qtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"reverse", false},
    {"session", true},         {"display", true},
    {"geometry", true},        {"name", true},
    {"title", true},           {"visual", true},
    {"nograb", false},         {"dograb", false},
    {"style", true},           {"stylesheet", true},
    {"widgetcount", false},    {"qmljsdebugger", true},
    {"testability", false},
};

void addQtOptions(QCommandLineParser& parser)
{
    for (const QtOption& option : qtOptions) {
        QCommandLineOption declared(QString::fromLatin1(option.name));
        // For QCommandLineOption a value name is what makes an option expect a value; without one
        // it is a plain switch.
        if (option.takesValue)
            declared.setValueName(QStringLiteral("value"));
        declared.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(declared);
    }
}

QString usageOf(const QCommandLineParser& parser)
{
    // Without an application object the parser cannot know the program's name.
    QString text = parser.helpText();
    // Drops the parser's own usage line, which is replaced below. If there were no line break,
    // indexOf would give -1 and nothing would be removed.
    text.remove(0, text.indexOf(u'\n') + 1);
    // Each arg call applies only to the tr text right before it, so a percent sign in the option
    // descriptions between them is left alone.
    return tr("Usage: %1 [options]").arg(QLatin1String(ProjectMetadata::executableName)) + u'\n' + text +
           tr("\nWithout a screen:\n"
              "  %1 --station --image firmware.hex --once     uploads to every board present, then ends\n"
              "  %1 --station --image firmware.hex            flashes every board plugged in until "
              "interrupted\n"
              "  %1 --station --job line.vfjob                flashes by a production job until interrupted\n"
              "Exit codes: 0 all uploads done, 1 an upload failed, 2 bad arguments, a refused image or job,\n"
              "3 arduino-cli or the AVR core missing, 130/143 interrupted by SIGINT/SIGTERM.\n")
               .arg(QLatin1String(ProjectMetadata::executableName));
}

bool hasDisplay(const QProcessEnvironment& environment)
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    Q_UNUSED(environment);
    return true;
#else
    // One non-empty variable is enough, and a variable that is set but empty counts as absent.
    // QT_QPA_PLATFORM counts because it names a Qt platform that may need no display server, such
    // as offscreen.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return true;
    }
    return false;
#endif
}

// Fills only the reply, leaving station and fleetReport empty.
CommandLineRequest replying(CommandLineReply reply)
{
    CommandLineRequest request;
    request.reply = std::move(reply);
    return request;
}

} // namespace

CommandLineRequest readCommandLine(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("Flashes firmware images onto an Arduino Mega 2560."));
    // Qt's single-dash options are words (-reverse, -platform): read as compacted short options
    // they would spell -v and ask for the version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own help option also offers Qt's options, which only the application object can list.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const StationCommandLine station;
    station.addTo(parser);
    const QCommandLineOption fleetReport(
        QStringLiteral("fleet-report"),
        tr("Prints the fleet store's report (--fleet): per station, image and day the uploads, passes, "
           "failures and yield, and the serial numbers that failed; --json for one object per row."));
    const QCommandLineOption since(QStringLiteral("since"),
                                   tr("With --fleet-report: only days from this one on (YYYY-MM-DD)."),
                                   tr("date"));
    parser.addOptions({fleetReport, since});
    addQtOptions(parser);
    // Only the bench's demo, whose simulated boards have no place in /sys, needs it: no operator is
    // offered it.
    QCommandLineOption sysRoot(QStringLiteral("sysfs-root"), QString(), QStringLiteral("folder"));
    sysRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(sysRoot);

    // parse only reports failure, whereas process would print and end the program itself. Exit
    // code 2 marks bad arguments throughout this function.
    if (!parser.parse(arguments))
        return replying(CommandLineReply{parser.errorText() + u'\n' + usageOf(parser), 2, true});
    // Answered before the other options are checked, so --version works even beside an unusable
    // --sysfs-root. Both this reply and the help keep the default exit code 0 and standard output.
    if (parser.isSet(version))
        return replying(CommandLineReply{versionLine() + u'\n'});
    if (parser.isSet(help))
        return replying(CommandLineReply{usageOf(parser)});
    CommandLineRequest request;
    if (parser.isSet(sysRoot)) {
        // A mistyped tree would only leave every slot unknown, without a word: it is refused instead.
        const QFileInfo folder(parser.value(sysRoot));
        if (parser.value(sysRoot).isEmpty() || !folder.isDir())
            return replying(CommandLineReply{
                tr("--sysfs-root needs a folder: %1 is none\n").arg(parser.value(sysRoot)), 2, true});
        // Made absolute so that a later change of the working directory cannot redirect it. It is
        // stored before the cases split, so the report, station and window requests all carry it.
        request.sysRoot = folder.absoluteFilePath();
    }
    // Comes before the station, so --fleet-report given together with --station prints the report.
    if (parser.isSet(fleetReport)) {
        FleetReportRequest report;
        // --fleet and --json are not declared in this function but through station.addTo, so they
        // are looked up by name.
        report.connection = parser.value(QStringLiteral("fleet"));
        if (report.connection.isEmpty())
            return replying(CommandLineReply{tr("--fleet-report needs the fleet store: --fleet CONNECTION\n"), 2, true});
        if (parser.isSet(since)) {
            // A day that does not exist, such as 2024-02-30, gives an invalid date and is refused.
            // Without --since the field stays empty, which is not the same as an invalid day.
            report.since = QDate::fromString(parser.value(since), Qt::ISODate);
            if (!report.since->isValid())
                return replying(CommandLineReply{
                    tr("--since takes a day as YYYY-MM-DD: %1 is none\n").arg(parser.value(since)), 2, true});
        }
        report.json = parser.isSet(QStringLiteral("json"));
        request.fleetReport = report;
        return request;
    }
    if (station.asksForStation(parser)) {
        // read gives either usable options or the text of an error, which is shown with the usage.
        const std::variant<HeadlessOptions, QString> options = station.read(parser);
        if (const QString* error = std::get_if<QString>(&options))
            return replying(CommandLineReply{*error + u'\n' + usageOf(parser), 2, true});
        request.station = std::get<HeadlessOptions>(options);
        return request;
    }
    // Reached only when neither the report nor the station was asked for, so --fleet would
    // otherwise be dropped silently.
    if (parser.isSet(QStringLiteral("fleet")))
        return replying(CommandLineReply{tr("--fleet goes with --station or --fleet-report; the window's fleet "
                                            "store is chosen in Station > Fleet Store...\n"),
                                         2, true});
    // An explicit -platform skips the display check, because the platform chosen may need none.
    // Exit code 1 rather than 2 is used below, since the arguments themselves are fine.
    const bool platformGiven = parser.isSet(QStringLiteral("platform"));
    if (!platformGiven && !hasDisplay(environment))
        return replying(
            CommandLineReply{tr("%1 needs a graphical session (no display was found); --station runs the "
                                "station without one.\n")
                                 .arg(QLatin1String(ProjectMetadata::executableName)),
                             1, true});
    // Only the window request carries a job path; a station request has returned above with its
    // own options.
    request.jobPath = station.jobPath(parser);
    return request;
}

QString versionLine()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(ProjectMetadata::executableName),
                                       QLatin1String(ProjectMetadata::version));
}
