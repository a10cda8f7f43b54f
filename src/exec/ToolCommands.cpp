/*
 * Builds commands without starting them; both kinds carry the same environment, computed afresh on
 * each call.
 */
#include "exec/ToolCommands.h"

#include "exec/ToolLocation.h"

namespace ToolCommands {

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any value inherited from the desktop, in this copy only; the application's own
    // environment stays unchanged.
    environment.insert(QStringLiteral("ARDUINO_LOCALE"), QStringLiteral("en"));
    return environment;
}

ProcessRun::Command arduinoCli(const QStringList& arguments)
{
    return {ToolLocation::arduinoCliPath(), arguments, {}, toolEnvironment()};
}

ProcessRun::Command shell(const QString& commandLine, const QString& shellPath)
{
    return {shellPath, {QStringLiteral("-c"), commandLine}, {}, toolEnvironment()};
}

} // namespace ToolCommands
