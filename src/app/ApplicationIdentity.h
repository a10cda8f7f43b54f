#pragma once

class QIcon;

// Who the application says it is to the desktop: its name and version, the desktop entry that
// the package installs (Wayland matches windows to it by this name) and the icon of its windows.
namespace ApplicationIdentity {

// Call once the application object exists.
void apply();
// The names alone (settings and the upload record are filed under them), for the station without a
// window: any application object will do.
void applyNames();

// The icon drawn for the application, the same picture the package installs.
QIcon icon();

} // namespace ApplicationIdentity
