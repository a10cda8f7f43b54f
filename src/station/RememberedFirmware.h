#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class FirmwareFolder;
class StationSettings;

// The firmware folder and image of the last launch: the folder is listed again, if it is still there,
// and the image is chosen again by its file name from that folder's listing only. From then on every
// change of folder or image is remembered.
class RememberedFirmware : public QObject
{
    Q_OBJECT

public:
    RememberedFirmware(FirmwareFolder& folder, StationSettings& settings, QObject* parent = nullptr);

    // The image chosen now (by the operator or a listing), to be remembered.
    void imageChosen(const std::optional<QString>& imagePath);

    // The image to choose from a listing of `listedFolder`: the remembered one, when that folder is the
    // remembered folder and still holds a file of that name.
    static std::optional<QString> imageToChoose(const QString& rememberedFolder,
                                                const QString& rememberedName, const QString& listedFolder,
                                                const QStringList& files);

Q_SIGNALS:
    // The remembered image is chosen again.
    void imageRestored(const QString& imagePath);

private:
    void listingEnded();

    FirmwareFolder& m_folder;
    StationSettings& m_settings;
    QString m_folderToRestore;
    QString m_imageToRestore;
    // The folder chosen last, and what its latest listing found and chose.
    std::optional<QString> m_chosenFolder;
    QStringList m_listedFiles;
    bool m_listingChose = false;
};
