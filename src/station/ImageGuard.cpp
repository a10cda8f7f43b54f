/*
 * Watches an image file and tells when it no longer matches the accepted one. File and folder
 * events restart a timer, check() then reads the file in the background, and apply() compares the
 * result. m_seen is the last reading, m_accepted the one to compare with, and m_change a
 * difference that waits for acceptChange(). guard() starts all this afresh for another path.
 */
#include "station/ImageGuard.h"

#include "core/InBackground.h"
#include "firmware/ImageInspection.h"
#include "firmware/LocalFileName.h"

#include <QFileInfo>

ImageGuard::ImageGuard(QObject* parent)
    : QObject(parent)
{
    // Each event starts the 200 ms again, so a file written in several bursts is read once it has
    // been quiet that long.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(200);
    connect(&m_quiet, &QTimer::timeout, this, &ImageGuard::check);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ImageGuard::scheduleCheck);
    // A build that writes a new file and renames it over the old one is seen in the folder only.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ImageGuard::scheduleCheck);
}

ImageGuard::Fingerprint ImageGuard::fingerprintOf(const QString& path)
{
    // By the name's real bytes, as the image is read.
    const LocalFileName::Status info = LocalFileName::status(path);
    // A file that is not there is still reported, so that whoever shows it can say why it cannot be used.
    Fingerprint found;
    // A directory at the path counts as no file.
    if (info.exists && !info.isDirectory)
        found = {true, info.size, info.modified, {}};
    found.report = ImageInspection::readAndCheck(path).report;
    return found;
}

void ImageGuard::guard(const std::optional<QString>& path)
{
    // A reading still under way for the former path carries the old number, and apply() drops it.
    ++m_generation;
    m_quiet.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path = path;
    m_accepted.reset();
    m_seen.reset();
    m_change.reset();
    m_vanished = false;
    if (!m_path)
        return;
    // The folder is watched even when the file is missing, so its later appearance is noticed.
    m_watcher.addPath(QFileInfo(*m_path).absolutePath());
    watchPath();
    check();
}

void ImageGuard::watchPath()
{
    // QFileSystemWatcher stops watching a file that is removed or renamed, so the path is added
    // again after events.
    if (m_path && !m_watcher.files().contains(*m_path) && QFileInfo::exists(*m_path))
        m_watcher.addPath(*m_path);
}

void ImageGuard::scheduleCheck()
{
    watchPath();
    m_quiet.start();
}

void ImageGuard::check()
{
    if (!m_path)
        return;
    // Path and generation are copied, as guard() may change both during the reading.
    inBackground(
        this, [path = *m_path] { return fingerprintOf(path); },
        [this, generation = m_generation](const Fingerprint& found) { apply(generation, found); });
}

bool ImageGuard::looksChanged()
{
    if (!m_path || !m_seen)
        return false;
    // A quick look at size and time, without reading the content; a difference starts the full
    // check, whose result comes later.
    const LocalFileName::Status info = LocalFileName::status(*m_path);
    const bool isFile = info.exists && !info.isDirectory;
    const bool differs = isFile != m_seen->exists ||
                         (m_seen->exists && (info.size != m_seen->size || info.modified != m_seen->modified));
    if (differs)
        check();
    return differs || hasChange();
}

void ImageGuard::apply(quint64 generation, const Fingerprint& found)
{
    if (generation != m_generation)
        return;
    const bool first = !m_seen.has_value();
    // Worked out before m_seen is overwritten.
    const bool news = first || found != *m_seen;
    m_seen = found;
    if (first)
        Q_EMIT firstRead(found);
    if (!found.exists) {
        // Told once per disappearance, however many readings find the file missing.
        if (!m_vanished) {
            m_vanished = true;
            Q_EMIT vanished();
        }
        return;
    }
    m_vanished = false;
    // The first reading that finds a file becomes the accepted one, with no change reported.
    if (!m_accepted) {
        m_accepted = found;
        return;
    }
    if (!news)
        return;
    // Accepted A, then B, raises changed(); A again withdraws it.
    if (found == *m_accepted) {
        // Put back as it was: nothing to confirm any more.
        if (m_change) {
            m_change.reset();
            Q_EMIT changeWithdrawn();
        }
        return;
    }
    m_change = found;
    m_changedAt = QDateTime::currentDateTime();
    Q_EMIT changed();
}

void ImageGuard::acceptChange()
{
    if (!m_change)
        return;
    m_accepted = m_change;
    m_change.reset();
}
