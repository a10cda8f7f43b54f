#include "app/FirmwareStatus.h"

#include "firmware/FirmwareFolder.h"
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
    QObject::connect(&folder, &FirmwareFolder::failed, &receiver, std::move(raiseError));
    QObject::connect(&remembered, &RememberedFirmware::imageRestored, &receiver,
                     [&state](const QString& image) { state.setSelectedHexFile(image); });
    QObject::connect(&state, &WindowState::selectedHexFileChanged, &receiver,
                     [&state, &remembered] { remembered.imageChosen(state.selectedHexFile()); });
}
