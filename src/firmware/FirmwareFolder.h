#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace HexFolderListing {
struct Result;
}

// Chooses the firmware folder and lists its .hex images. The listing runs off the GUI thread so a
// huge folder never freezes the window; what it found is reported back on the GUI thread. The chosen
// folder is watched, so images a build writes, deletes or renames come and go without a Browse.
class FirmwareFolder : public QObject
{
    Q_OBJECT

public:
    // Shows a folder chooser with `message`; the chosen folder, or nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString& message)>;

    explicit FirmwareFolder(FolderChooser chooser, QObject* parent = nullptr);

    // Asks the operator for a folder, then opens it; nothing when the chooser is cancelled.
    void selectHexDirectory();
    // The folder is the chosen one from now on, and its images are listed and watched.
    void openFolder(const QString& folder);
    // Lists the images of `folder` again, without choosing it.
    void loadHexFiles(const QString& folder);

Q_SIGNALS:
    // A folder was chosen (by the operator or for them); its listing follows.
    void folderChosen(const QString& folder);
    // The images of the latest listing, and the one to choose from them: the only image, else none, even
    // when the image chosen before is still listed.
    void listed(const QStringList& hexFiles, const std::optional<QString>& chosenImage);
    // The latest listing could not be read: the error alert's message. What was listed before stays, so
    // the operator can still upload what was chosen.
    void failed(const QString& message);
    // After listed() or failed(), once per listing that counts.
    void hexFilesLoaded();
    // The chosen folder's images changed on disk: all of them as they are now. Nothing is chosen for the
    // operator here (in station mode a choice would start uploads); a folder that can no longer be read
    // reports nothing and keeps being looked at.
    void relisted(const QStringList& hexFiles);

private:
    using Reply = std::function<void(const HexFolderListing::Result& result)>;

    void list(const QString& folder, Reply reply);
    void report(const HexFolderListing::Result& result);
    void watch(const QString& folder);
    void relist();

    FolderChooser m_chooser;
    // Identifies the latest listing asked for; an older one that finishes later is dropped.
    quint64 m_latestListing = 0;
    // Listings still running; a relisting waits for them, so that what it reads is the last word.
    int m_listingsRunning = 0;
    bool m_relistWanted = false;
    QString m_watchedFolder;
    QFileSystemWatcher m_watcher;
    // A copy or a build changes a folder in bursts: it is read again once they settle.
    QTimer m_settle;
    // While the folder cannot be watched (gone, or no watch left), it is looked at now and then instead.
    QTimer m_lookAgain;
};
