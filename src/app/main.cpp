/*
 * Chooses between three ways to run: print a reply and exit, run the station without a display, or
 * open the window. The command line decides, and a reply takes precedence over a station run. Each
 * of the last two creates its own application object, so no more than one exists in a process.
 */
#include "app/ApplicationIdentity.h"
#include "app/CommandLine.h"
#include "app/LargeAllocations.h"
#include "app/VantrelFirmwareUploaderApp.h"
#include "core/Translations.h"
#include "headless/StationRun.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    keepLargeAllocationsInOwnPages();
    // Read before any application object exists: the window's would need a display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    const CommandLineRequest request = readCommandLine(arguments);
    if (request.reply) {
        // The reply carries its own stream and exit code.
        std::fputs(request.reply->text.toLocal8Bit().constData(),
                   request.reply->toStandardError ? stderr : stdout);
        return request.reply->exitCode;
    }
    if (request.station) {
        // No display and no widgets: the station alone.
        QCoreApplication application(argc, argv);
        ApplicationIdentity::applyNames();
        Translations::install(application);
        return runStation(*request.station);
    }

    VantrelFirmwareUploaderApp app(argc, argv);
    return app.run();
}
