#include "firmware/FirmwareFolder.h"

#include "firmware/HexFolderListing.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

FirmwareFolder::FirmwareFolder(FolderChooser chooser, QObject* parent)
    : QObject(parent)
    , m_chooser(std::move(chooser))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(300ms);
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(2s);
    connect(&m_settle, &QTimer::timeout, this, &FirmwareFolder::relist);
    connect(&m_lookAgain, &QTimer::timeout, this, &FirmwareFolder::relist);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Not restarted by each change: a folder that never stops changing is still read.
        if (!m_settle.isActive())
            m_settle.start();
    });
}

void FirmwareFolder::selectHexDirectory()
{
    const std::optional<QString> folder = m_chooser(tr("Select the directory containing .hex files"));
    if (!folder || folder->isEmpty())
        return;
    openFolder(*folder);
}

void FirmwareFolder::openFolder(const QString& folder)
{
    watch(folder);
    Q_EMIT folderChosen(folder);
    loadHexFiles(folder);
}

void FirmwareFolder::loadHexFiles(const QString& folder)
{
    const quint64 listing = ++m_latestListing;
    list(folder, [this, listing](const HexFolderListing::Result& result) {
        if (listing == m_latestListing)
            report(result);
    });
}

void FirmwareFolder::list(const QString& folder, Reply reply)
{
    ++m_listingsRunning;
    // The watcher is a child of this object: if it goes first, the result is simply never reported.
    auto* watcher = new QFutureWatcher<HexFolderListing::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reply = std::move(reply)] {
        watcher->deleteLater();
        --m_listingsRunning;
        reply(watcher->result());
        if (m_relistWanted && m_listingsRunning == 0)
            relist();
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

void FirmwareFolder::watch(const QString& folder)
{
    m_settle.stop();
    m_lookAgain.stop();
    m_relistWanted = false;
    for (const QStringList& watched : {m_watcher.directories(), m_watcher.files()}) {
        if (!watched.isEmpty())
            m_watcher.removePaths(watched);
    }
    m_watchedFolder = folder;
    // A folder that cannot be watched yet is looked at again until it can.
    if (!m_watcher.addPath(folder))
        m_lookAgain.start();
}

void FirmwareFolder::relist()
{
    if (m_watchedFolder.isEmpty())
        return;
    if (m_listingsRunning > 0) {
        m_relistWanted = true;
        return;
    }
    m_relistWanted = false;
    const quint64 listing = m_latestListing;
    list(m_watchedFolder, [this, listing, folder = m_watchedFolder](const HexFolderListing::Result& result) {
        // A folder chosen meanwhile has a listing of its own.
        if (listing != m_latestListing || folder != m_watchedFolder)
            return;
        // A folder removed (and made again by the next build) is no longer watched: it is looked at
        // until it is back.
        if (result.error || (!m_watcher.directories().contains(folder) && !m_watcher.addPath(folder)))
            m_lookAgain.start();
        if (!result.error)
            Q_EMIT relisted(result.hexFiles);
    });
}
