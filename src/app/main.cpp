#include "app/ApplicationIdentity.h"
#include "app/CommandLine.h"
#include "app/LargeAllocations.h"
#include "app/VantrelFirmwareUploaderApp.h"
#include "core/Translations.h"
#include "exec/ProcessSession.h"
#include "firmware/LocalFileName.h"
#include "firmware/StagedImage.h"
#include "headless/StationRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <cstdio>

namespace {

// Private image copies of an earlier program that was killed before it could remove them.
void removeLeftoverStagingFolders()
{
    QThreadPool::globalInstance()->start([] { StagedImage::removeLeftovers(QDir::tempPath()); });
}

} // namespace

int main(int argc, char** argv)
{
    keepLargeAllocationsInOwnPages();
    // Read before any application object exists: the window's would need a display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        // A path that is not valid UTF-8 keeps its bytes (an image named so opens by its real name).
        arguments << LocalFileName::decode(argv[index]);
    const CommandLineRequest request = readCommandLine(arguments);
    if (request.reply) {
        std::fputs(request.reply->text.toLocal8Bit().constData(),
                   request.reply->toStandardError ? stderr : stdout);
        return request.reply->exitCode;
    }
    // What a tool leaves in a session of its own comes back here and is ended with its run.
    ProcessSession::adoptOrphans();
    if (request.fleetReport) {
        QCoreApplication application(argc, argv);
        ApplicationIdentity::applyNames();
        return runFleetReport(*request.fleetReport);
    }
    if (request.station) {
        // No display and no widgets: the station alone.
        QCoreApplication application(argc, argv);
        ApplicationIdentity::applyNames();
        Translations::install(application);
        removeLeftoverStagingFolders();
        return runStation(*request.station, request.sysRoot);
    }

    VantrelFirmwareUploaderApp app(argc, argv);
    removeLeftoverStagingFolders();
    return app.run(request.sysRoot, request.jobPath);
}
