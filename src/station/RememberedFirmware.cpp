#include "station/RememberedFirmware.h"

#include "core/InBackground.h"
#include "core/WindowState.h"
#include "firmware/FirmwareFolder.h"
#include "station/StationSettings.h"

#include <QDir>
#include <QFileInfo>

RememberedFirmware::RememberedFirmware(WindowState& state, FirmwareFolder& folder, StationSettings& settings,
                                       QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_folder(folder)
    , m_settings(settings)
    , m_folderToRestore(settings.firmwareFolder())
    , m_imageToRestore(settings.imageFileName())
{
    connect(&m_folder, &FirmwareFolder::hexFilesLoaded, this, &RememberedFirmware::listingApplied);
    connect(&m_state, &WindowState::hexDirectoryChanged, this,
            [this] { m_settings.setFirmwareFolder(m_state.hexDirectory().value_or(QString())); });
    connect(&m_state, &WindowState::selectedHexFileChanged, this, [this] {
        // While the remembered image may still come, the listing's own choice is not the operator's.
        if (m_imageToRestore.isEmpty())
            m_settings.setImageFileName(
                m_state.selectedHexFile() ? QFileInfo(*m_state.selectedHexFile()).fileName() : QString());
    });

    // A folder gone since (an unplugged drive) is quietly forgotten rather than an alert at launch; the
    // check runs in the background, as the folder may sit on a slow mount.
    if (m_folderToRestore.isEmpty()) {
        m_imageToRestore.clear();
        return;
    }
    inBackground(
        this, [folder = m_folderToRestore] { return QFileInfo(folder).isDir(); },
        [this](bool present) {
            if (!present || m_state.hexDirectory()) {
                m_imageToRestore.clear();
                return;
            }
            m_state.setHexDirectory(m_folderToRestore);
            m_folder.loadHexFiles(m_folderToRestore);
        });
}

std::optional<QString> RememberedFirmware::imageToChoose(const QString& rememberedFolder,
                                                         const QString& rememberedName,
                                                         const QString& listedFolder, const QStringList& files)
{
    if (rememberedName.isEmpty() || QDir::cleanPath(rememberedFolder) != QDir::cleanPath(listedFolder))
        return std::nullopt;
    for (const QString& path : files) {
        if (QFileInfo(path).fileName() == rememberedName)
            return path;
    }
    return std::nullopt;
}

void RememberedFirmware::listingApplied()
{
    // Only the first listing after launch may bring the image back, and only if it is the remembered
    // folder's: a folder browsed to meanwhile has its own files.
    const QString name = std::exchange(m_imageToRestore, QString());
    if (m_state.selectedHexFile())
        return;
    if (const std::optional<QString> image = imageToChoose(
            m_folderToRestore, name, m_state.hexDirectory().value_or(QString()), m_state.hexFiles()))
        m_state.setSelectedHexFile(image);
}
