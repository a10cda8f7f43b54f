#pragma once

#include <QString>

// Where the application expects its tool. Worked out at every use (never cached), so a test
// or a changed HOME is followed at once.
namespace ToolLocation {

QString homeFolderPath();
// The home folder followed by "/bin".
QString binFolderPath();
// The home folder followed by "/bin/arduino-cli".
QString arduinoCliPath();

} // namespace ToolLocation
