#pragma once

#include "toolchain/ToolVersion.h"

#include <QString>
#include <optional>

class QMessageBox;
class QWidget;

// The About box: the application's version, the Qt it runs on and the arduino-cli version when
// it is known. It opens without blocking, like the window's alerts.
namespace AboutDialog {

QString title();

// The lines under the application's name; an arduino-cli version not read reads "unknown", a missing
// tool "not installed".
QString details(const std::optional<QString>& arduinoCliVersion,
                ToolVersion::Presence presence = ToolVersion::Presence::Unknown);

// Opens the box over the window, wide enough for its title; it deletes itself when closed.
QMessageBox* open(QWidget& window, const std::optional<QString>& arduinoCliVersion,
                  ToolVersion::Presence presence = ToolVersion::Presence::Unknown);

// Shows another arduino-cli version in a box that is already open.
void update(QMessageBox& box, const std::optional<QString>& arduinoCliVersion,
            ToolVersion::Presence presence = ToolVersion::Presence::Unknown);

// The least width at which the box's title shows whole in a title bar with its buttons.
int widthForTitle(const QWidget& box);

} // namespace AboutDialog
