#pragma once

#include <QString>
#include <functional>

class FirmwareFolder;
class QObject;
class RememberedFirmware;
class WindowState;

// The window's side of the firmware folder: the chosen folder, its images (also as they change on disk)
// and the chosen image as the folder and the remembered firmware report them, and the chosen image
// remembered as it changes. A folder that cannot be read goes to `raiseError`. The connections last as
// long as `receiver`.
namespace FirmwareStatus {

void attach(FirmwareFolder& folder, RememberedFirmware& remembered, WindowState& state, QObject& receiver,
            std::function<void(const QString& message)> raiseError);

} // namespace FirmwareStatus
