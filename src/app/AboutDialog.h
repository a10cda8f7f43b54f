#pragma once

#include <QString>
#include <optional>

class QMessageBox;
class QWidget;

// The About box: the application's version, the Qt it runs on and the arduino-cli version when
// it is known. It opens without blocking, like the window's alerts.
namespace AboutDialog {

QString title();

// The lines under the application's name; an unknown arduino-cli version reads "unknown".
QString details(const std::optional<QString>& arduinoCliVersion);

// Opens the box over the window; it deletes itself when closed.
QMessageBox* open(QWidget& window, const std::optional<QString>& arduinoCliVersion);

// Shows another arduino-cli version in a box that is already open.
void update(QMessageBox& box, const std::optional<QString>& arduinoCliVersion);

} // namespace AboutDialog
