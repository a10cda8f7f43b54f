/*
 * Derives each path from the current home folder by plain concatenation, without checking that
 * anything exists there.
 */
#include "exec/ToolLocation.h"

#include <QDir>

namespace ToolLocation {

QString homeFolderPath()
{
    return QDir::homePath();
}

QString binFolderPath()
{
    return homeFolderPath() + QStringLiteral("/bin");
}

QString arduinoCliPath()
{
    return homeFolderPath() + QStringLiteral("/bin/arduino-cli");
}

} // namespace ToolLocation
