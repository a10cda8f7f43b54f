#include "firmware/FirmwareFolder.h"

#include "core/WindowState.h"
#include "firmware/HexFolderListing.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

FirmwareFolder::FirmwareFolder(WindowState& state, FolderChooser chooser, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_chooser(std::move(chooser))
{}

void FirmwareFolder::selectHexDirectory()
{
    const std::optional<QString> folder = m_chooser(tr("Select the directory containing .hex files"));
    if (!folder || folder->isEmpty())
        return;
    m_state.setHexDirectory(*folder);
    loadHexFiles(*folder);
}

void FirmwareFolder::loadHexFiles(const QString& folder)
{
    const quint64 listing = ++m_latestListing;
    // The watcher is a child of this object: if it goes first, the result is simply never applied.
    auto* watcher = new QFutureWatcher<HexFolderListing::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
        watcher->deleteLater();
        if (listing != m_latestListing)
            return;
        applyListing(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&HexFolderListing::read, folder));
}

void FirmwareFolder::applyListing(const HexFolderListing::Result& result)
{
    const QStringList& hexFiles = result.hexFiles;
    if (result.error) {
        // The previous list and choice stay, so the operator can still upload what was chosen.
        m_state.setErrorMessage(tr("Failed to read directory: ") + *result.error);
        m_state.setShowError(true);
    } else {
        m_state.setHexFiles(hexFiles);
        // Even a file still present in the new list is deselected, unless it is the only one.
        m_state.setSelectedHexFile(hexFiles.size() == 1 ? std::optional<QString>(hexFiles.first())
                                                        : std::nullopt);
    }
    Q_EMIT hexFilesLoaded();
}
