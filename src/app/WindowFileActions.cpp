#include "app/WindowFileActions.h"

#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "core/TranscriptFile.h"
#include "station/UploadRecordExport.h"

#include <QDateTime>
#include <QDir>

WindowFileActions::WindowFileActions(ConsoleLog& console, SaveFileChooser chooser, UrlOpener opener,
                                     QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_chooser(std::move(chooser))
    , m_opener(std::move(opener))
{}

void WindowFileActions::saveTranscript(const QString& transcript)
{
    const QString suggested = QDir::home().filePath(
        tr("transcript %1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
    const std::optional<QString> path =
        m_chooser({tr("Save Transcript"),
                   suggested,
                   {{tr("Text files"), QStringLiteral("txt")}, {tr("All files"), {}}}});
    if (!path)
        return;
    inBackground(
        this, [path = *path, transcript] { return TranscriptFile::write(path, transcript); },
        [this, path = *path](const std::optional<QString>& error) {
            if (!error) {
                m_console.appendToConsole(tr("Transcript saved to %1").arg(QDir::toNativeSeparators(path)));
                return;
            }
            m_console.appendToConsole(*error);
            Q_EMIT failed(*error);
        });
}

void WindowFileActions::exportFleetReport(const QByteArray& csv)
{
    const QString suggested = QDir::home().filePath(
        tr("fleet report %1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"))));
    const std::optional<QString> path =
        m_chooser({tr("Export Fleet Report"), suggested, {{tr("CSV files"), QStringLiteral("csv")}}});
    if (!path)
        return;
    inBackground(
        this, [path = *path, csv] { return TranscriptFile::write(path, QString::fromUtf8(csv)); },
        [this, path = *path](const std::optional<QString>& error) {
            if (!error) {
                m_console.appendToConsole(tr("Fleet report exported to %1").arg(QDir::toNativeSeparators(path)));
                return;
            }
            m_console.appendToConsole(*error);
            Q_EMIT failed(*error);
        });
}

void WindowFileActions::exportUploadRecord(const QString& recordPath)
{
    const QString suggested = QDir::home().filePath(
        tr("uploads %1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"))));
    const std::optional<QString> path = m_chooser(
        {tr("Export Upload Record"),
         suggested,
         {{tr("CSV files"), QStringLiteral("csv")}, {tr("Spreadsheet files"), QStringLiteral("xlsx")}}});
    if (!path)
        return;
    inBackground(
        this,
        [path = *path, recordPath] {
            return UploadRecordExport::toFile(recordPath, path, UploadRecordExport::formatOf(path));
        },
        [this, path = *path](const UploadRecordExport::Exported& exported) {
            if (exported.error) {
                m_console.appendToConsole(*exported.error);
                Q_EMIT failed(*exported.error);
                return;
            }
            const QString target = QDir::toNativeSeparators(path);
            if (!exported.isPartial()) {
                m_console.appendToConsole(tr("Upload record exported to %1").arg(target));
                return;
            }
            // Never a plain "exported" for an export that left lines out.
            const QString partial =
                tr("Upload record exported to %1 only in part: %2 of its %3 lines could not be "
                   "read and were left out (the first is line %4).")
                    .arg(target)
                    .arg(exported.unreadableLines)
                    .arg(exported.lines)
                    .arg(exported.firstUnreadableLine);
            m_console.appendToConsole(partial);
            Q_EMIT failed(partial);
        });
}

void WindowFileActions::openFolder(const QString& folder)
{
    // The folder exists once something was recorded; before that it is made, so there is a place to show.
    inBackground(
        this, [folder] { return QDir().mkpath(folder); },
        [this, folder](bool made) {
            // mkpath() also succeeds for a folder that already exists. The opener is called only
            // when the folder is there, and both kinds of failure end in the one message below.
            if (made && m_opener(QUrl::fromLocalFile(folder)))
                return;
            const QString message = tr("The folder of the upload record could not be opened: %1")
                                        .arg(QDir::toNativeSeparators(folder));
            m_console.appendToConsole(message);
            Q_EMIT failed(message);
        });
}
