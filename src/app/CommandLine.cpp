#include "app/CommandLine.h"

#include "app/ProjectMetadata.h"

#include <QCommandLineParser>
#include <QCoreApplication>

std::optional<CommandLineReply> replyToCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Flashes firmware images onto an Arduino Mega 2560."));
    // Qt's single-dash options are words (-reverse, -platform): read as compacted short options
    // they would spell -v and ask for the version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own help option also offers Qt's options, which only the application object can list.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown options are not an error here: they belong to Qt, which reads them later.
    parser.parse(arguments);

    if (parser.isSet(version))
        return CommandLineReply{versionLine() + u'\n'};
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        QString text = parser.helpText();
        text.remove(0, text.indexOf(u'\n') + 1);
        return CommandLineReply{QCoreApplication::translate("CommandLine", "Usage: %1 [options]")
                                    .arg(QLatin1String(ProjectMetadata::executableName)) +
                                u'\n' + text};
    }
    return std::nullopt;
}

QString versionLine()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(ProjectMetadata::executableName),
                                       QLatin1String(ProjectMetadata::version));
}
