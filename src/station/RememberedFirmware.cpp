#include "station/RememberedFirmware.h"

#include "core/InBackground.h"
#include "firmware/FirmwareFolder.h"
#include "station/StationSettings.h"

#include <QDir>
#include <QFileInfo>

RememberedFirmware::RememberedFirmware(FirmwareFolder& folder, StationSettings& settings, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_settings(settings)
    , m_folderToRestore(settings.firmwareFolder())
    , m_imageToRestore(settings.imageFileName())
{
    connect(&m_folder, &FirmwareFolder::folderChosen, this, [this](const QString& chosen) {
        m_chosenFolder = chosen;
        m_settings.setFirmwareFolder(chosen);
    });
    connect(&m_folder, &FirmwareFolder::listed, this,
            [this](const QStringList& files, const std::optional<QString>& chosenImage) {
                m_listedFiles = files;
                m_listingChose = chosenImage.has_value();
            });
    connect(&m_folder, &FirmwareFolder::failed, this, [this] { m_imageToRestore.clear(); });
    // Once every listener has taken the listing, so that the restored image is the last word.
    connect(&m_folder, &FirmwareFolder::hexFilesLoaded, this, &RememberedFirmware::listingEnded);

    // A folder gone since (an unplugged drive) is quietly forgotten rather than an alert at launch; the
    // check runs in the background, as the folder may sit on a slow mount.
    if (m_folderToRestore.isEmpty()) {
        m_imageToRestore.clear();
        return;
    }
    inBackground(
        this, [folder = m_folderToRestore] { return QFileInfo(folder).isDir(); },
        [this](bool present) {
            if (!present || m_chosenFolder) {
                m_imageToRestore.clear();
                return;
            }
            m_folder.openFolder(m_folderToRestore);
        });
}

void RememberedFirmware::imageChosen(const std::optional<QString>& imagePath)
{
    // While the remembered image may still come, the listing's own choice is not the operator's.
    if (m_imageToRestore.isEmpty())
        m_settings.setImageFileName(imagePath ? QFileInfo(*imagePath).fileName() : QString());
}

std::optional<QString> RememberedFirmware::imageToChoose(const QString& rememberedFolder,
                                                         const QString& rememberedName,
                                                         const QString& listedFolder,
                                                         const QStringList& files)
{
    if (rememberedName.isEmpty() || QDir::cleanPath(rememberedFolder) != QDir::cleanPath(listedFolder))
        return std::nullopt;
    for (const QString& path : files) {
        if (QFileInfo(path).fileName() == rememberedName)
            return path;
    }
    return std::nullopt;
}

void RememberedFirmware::listingEnded()
{
    // Only the first listing after launch may bring the image back, and only if it is the remembered
    // folder's: a folder browsed to meanwhile has its own files.
    const QString name = std::exchange(m_imageToRestore, QString());
    if (m_listingChose)
        return;
    if (const std::optional<QString> image =
            imageToChoose(m_folderToRestore, name, m_chosenFolder.value_or(QString()), m_listedFiles))
        Q_EMIT imageRestored(*image);
}
