#pragma once

#include "headless/FleetReportRun.h"
#include "headless/StationCommandLine.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// An answer the command line gets before any window exists: --version and --help are answered without a
// display, so they work over ssh, in scripts and in the package check; bad options and a missing display
// are refused before Qt would abort.
struct CommandLineReply
{
    QString text;
    int exitCode = 0;
    bool toStandardError = false;
};

// What the command line asks for: a reply, the station without a window, or (neither) the window.
struct CommandLineRequest
{
    std::optional<CommandLineReply> reply;
    std::optional<HeadlessOptions> station;
    // --fleet-report: the fleet store's report, printed.
    std::optional<FleetReportRequest> fleetReport;
    // Where the window or the station reads the slots of boards (--sysfs-root, the bench's tree of
    // simulated boards); empty: the system's own, /sys.
    QString sysRoot;
    // The window opens this production job at launch (--job FILE); empty: none.
    QString jobPath;
};

// The arguments include the program name first, as in argv. Qt's own options (-platform, -style, ...) are
// left to the application object; any other unknown option is refused with the usage. `environment`
// tells whether a window could open.
CommandLineRequest
readCommandLine(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// "vantrel-firmware-uploader 0.2.0": the program's name and its version.
QString versionLine();
