#pragma once

#include <QString>
#include <functional>

class CoreInstaller;
class QObject;
class ToolInstaller;
class WindowState;

// The window's side of the installers: whether the tool is being looked for and is there, whether it
// or the core is being installed, and a new installation's log in a console of its own. Each failure
// goes to `raiseError`, the window's one way of telling an error. The connections last as long as
// `receiver`.
namespace InstallerStatus {

void attach(const ToolInstaller& tool, const CoreInstaller& core, WindowState& state, QObject& receiver,
            std::function<void(const QString& message)> raiseError);

} // namespace InstallerStatus
