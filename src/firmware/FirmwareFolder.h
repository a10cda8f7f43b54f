#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class WindowState;
namespace HexFolderListing {
struct Result;
}

// Chooses the firmware folder and lists its .hex images. The listing runs off the GUI thread so a
// huge folder never freezes the window; its result is applied back on the GUI thread.
class FirmwareFolder : public QObject
{
    Q_OBJECT

public:
    // Shows a folder chooser with `message`; the chosen folder, or nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString& message)>;

    FirmwareFolder(WindowState& state, FolderChooser chooser, QObject* parent = nullptr);

    void selectHexDirectory();
    void loadHexFiles(const QString& folder);

Q_SIGNALS:
    // Emitted on the GUI thread once a listing has been applied to the state (or failed).
    void hexFilesLoaded();

private:
    void applyListing(const HexFolderListing::Result& result);

    WindowState& m_state;
    FolderChooser m_chooser;
    // Identifies the latest listing asked for; an older one that finishes later is dropped.
    quint64 m_latestListing = 0;
};
