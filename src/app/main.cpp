#include "app/CommandLine.h"
#include "app/LargeAllocations.h"
#include "app/VantrelFirmwareUploaderApp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    keepLargeAllocationsInOwnPages();
    // Answered before the application object exists, which would need a display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    if (const std::optional<CommandLineReply> reply = replyToCommandLine(arguments)) {
        std::fputs(reply->text.toLocal8Bit().constData(), stdout);
        return reply->exitCode;
    }

    VantrelFirmwareUploaderApp app(argc, argv);
    return app.run();
}
