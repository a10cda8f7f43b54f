/*
 * Saves a transcript through a temporary file that takes the target's place only on commit, so a
 * failure leaves the old file as it was.
 */
#include "core/TranscriptFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace TranscriptFile {

std::optional<QString> write(const QString& path, const QString& transcript)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QCoreApplication::translate("TranscriptFile", "Could not save the transcript to %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    file.write(transcript.toUtf8());
    // QSaveFile remembers a failed write, so commit() reports that too.
    if (!file.commit())
        return QCoreApplication::translate("TranscriptFile", "Could not save the transcript to %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

} // namespace TranscriptFile
