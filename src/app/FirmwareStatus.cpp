#include "app/FirmwareStatus.h"

#include "firmware/FirmwareFolder.h"
#include "firmware/HexFileNames.h"
#include "station/RememberedFirmware.h"
#include "ui/WindowState.h"

void FirmwareStatus::attach(FirmwareFolder& folder, RememberedFirmware& remembered, WindowState& state,
                            QObject& receiver, std::function<void(const QString& message)> raiseError)
{
    QObject::connect(&folder, &FirmwareFolder::folderChosen, &receiver,
                     [&state](const QString& chosen) { state.setHexDirectory(chosen); });
    QObject::connect(&folder, &FirmwareFolder::listed, &receiver,
                     [&state](const QStringList& files, const std::optional<QString>& chosen) {
                         state.setHexFiles(files);
                         state.setSelectedHexFile(chosen);
                     });
    // The station's guard tells when the chosen image has gone (it also stops station mode and says so
    // in the console); until then the image stays listed, so the picker still shows what is chosen. An
    // image said to be gone that is back is no longer said to be gone, but it is not chosen again behind
    // the operator's back.
    QObject::connect(&folder, &FirmwareFolder::relisted, &receiver, [&state](const QStringList& files) {
        const std::optional<QString>& vanished = state.vanishedImage();
        if (vanished && files.contains(*vanished))
            state.setVanishedImage(std::nullopt);
        const std::optional<QString>& chosen = state.selectedHexFile();
        state.setHexFiles(chosen && !files.contains(*chosen)
                              ? HexFileNames::sortedByFileName(files + QStringList{*chosen})
                              : files);
    });
    QObject::connect(&folder, &FirmwareFolder::failed, &receiver, std::move(raiseError));
    QObject::connect(&remembered, &RememberedFirmware::imageRestored, &receiver,
                     [&state](const QString& image) { state.setSelectedHexFile(image); });
    QObject::connect(&state, &WindowState::selectedHexFileChanged, &receiver,
                     [&state, &remembered] { remembered.imageChosen(state.selectedHexFile()); });
}
