#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for before any window exists: --version and --help are answered
// without a display, so they work over ssh, in scripts and in the package check.
struct CommandLineReply
{
    QString text; // for standard output
    int exitCode = 0;
};

// Empty: start the window. The arguments include the program name first, as in argv. Anything
// else on the command line (Qt's own -platform, -style, ...) is left to the application object.
std::optional<CommandLineReply> replyToCommandLine(const QStringList& arguments);

// "vantrel-firmware-uploader 0.2.0": the program's name and its version.
QString versionLine();
