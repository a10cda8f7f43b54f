#include "boards/UploadCommand.h"

namespace UploadCommand {

QStringList arguments(const QString& port, const QString& imagePath)
{
    return {QStringLiteral("upload"),
            QStringLiteral("-v"),
            QStringLiteral("-t"),
            QStringLiteral("-p"),
            port,
            QStringLiteral("-i"),
            imagePath,
            QStringLiteral("--fqbn"),
            boardIdentifier.toString()};
}

Failure classify(const QString& error)
{
    // On a machine that never had a package index the tool does not know the core at all.
    if (error.contains(u"arduino:avr", Qt::CaseSensitive) &&
        (error.contains(u"not installed", Qt::CaseSensitive) ||
         error.contains(u"not found in any known index", Qt::CaseSensitive) ||
         error.contains(u"unknown package arduino", Qt::CaseSensitive)))
        return Failure::CoreMissing;
    // The loader's message is matched in both spellings; the words in capitals alone are not it.
    if (error.contains(u"bad CPU type", Qt::CaseSensitive) ||
        error.contains(u"Bad CPU type", Qt::CaseSensitive))
        return Failure::ArchitectureMismatch;
    return Failure::Other;
}

} // namespace UploadCommand
