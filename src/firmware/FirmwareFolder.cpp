#include "firmware/FirmwareFolder.h"

#include "firmware/HexFolderListing.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

FirmwareFolder::FirmwareFolder(FolderChooser chooser, QObject* parent)
    : QObject(parent)
    , m_chooser(std::move(chooser))
{}

void FirmwareFolder::selectHexDirectory()
{
    const std::optional<QString> folder = m_chooser(tr("Select the directory containing .hex files"));
    if (!folder || folder->isEmpty())
        return;
    openFolder(*folder);
}

void FirmwareFolder::openFolder(const QString& folder)
{
    Q_EMIT folderChosen(folder);
    loadHexFiles(folder);
}

void FirmwareFolder::loadHexFiles(const QString& folder)
{
    const quint64 listing = ++m_latestListing;
    // The watcher is a child of this object: if it goes first, the result is simply never reported.
    auto* watcher = new QFutureWatcher<HexFolderListing::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
        watcher->deleteLater();
        if (listing != m_latestListing)
            return;
        report(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&HexFolderListing::read, folder));
}

void FirmwareFolder::report(const HexFolderListing::Result& result)
{
    if (result.error) {
        Q_EMIT failed(tr("Failed to read directory: ") + *result.error);
    } else {
        const QStringList& hexFiles = result.hexFiles;
        Q_EMIT listed(hexFiles,
                      hexFiles.size() == 1 ? std::optional<QString>(hexFiles.first()) : std::nullopt);
    }
    Q_EMIT hexFilesLoaded();
}
