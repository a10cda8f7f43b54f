#pragma once

#include "core/HexImageReport.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <optional>

// Keeps an eye on the chosen image file: a build may overwrite it while the station runs. Each upload
// flashes a snapshot, so the record stays true either way, but the station must not switch images
// without the operator knowing. The file is watched, and each time it is touched it is read again off
// the GUI thread; a file whose size, modification time or content differ from the accepted one is a
// change until the operator accepts it.
class ImageGuard : public QObject
{
    Q_OBJECT

public:
    // What the file on disk was when it was last read.
    struct Fingerprint
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        HexImageReport report;

        friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
    };

    explicit ImageGuard(QObject* parent = nullptr);

    // Starts guarding `path` as it is now (none: guards nothing). What it reads first is accepted.
    void guard(const std::optional<QString>& path);
    const std::optional<QString>& path() const { return m_path; }

    // The file as accepted (first read, or a change accepted since); none before it has been read.
    const std::optional<Fingerprint>& accepted() const { return m_accepted; }
    // The file differs from the accepted one and the operator has not accepted the change yet.
    bool hasChange() const { return m_change.has_value(); }
    const std::optional<Fingerprint>& change() const { return m_change; }
    // When the change was noticed.
    const QDateTime& changedAt() const { return m_changedAt; }
    // The file as it is now becomes the accepted one.
    void acceptChange();

    // A quick look (size and time, no reading) whether the file may have changed since it was accepted
    // or last read; when so, it is read again and changed() or vanished() may follow.
    bool looksChanged();

    // Reads the file: blocking, bounded by the image size limit.
    static Fingerprint fingerprintOf(const QString& path);

Q_SIGNALS:
    // What the file was when first read after guard(): the image is read once when it is chosen, and
    // this is that reading.
    void firstRead(const ImageGuard::Fingerprint& found);
    // The file now differs from the accepted one (emitted again for each further change).
    void changed();
    // The file is gone.
    void vanished();
    // A change was put back: the file is the accepted one again.
    void changeWithdrawn();

private:
    void scheduleCheck();
    void check();
    void apply(quint64 generation, const Fingerprint& found);
    void watchPath();

    std::optional<QString> m_path;
    QFileSystemWatcher m_watcher;
    // Writers write in pieces: the file is read once it has been quiet for a moment.
    QTimer m_quiet;
    quint64 m_generation = 0;
    std::optional<Fingerprint> m_accepted;
    // What the file was when last read.
    std::optional<Fingerprint> m_seen;
    std::optional<Fingerprint> m_change;
    QDateTime m_changedAt;
    bool m_vanished = false;
};
