#pragma once

#include "exec/ProcessRun.h"

// The command lines the application runs: arduino-cli with an argument vector, and shell lines.
namespace ToolCommands {

// The application's environment with arduino-cli's language pinned to English: the application
// reads the tool's messages, and the tool translates them after the desktop's language otherwise.
QProcessEnvironment toolEnvironment();

// ~/bin/arduino-cli with `arguments`, in the tool environment.
ProcessRun::Command arduinoCli(const QStringList& arguments);

inline constexpr const char* defaultShellPath = "/bin/bash";

// `commandLine` through `bash -c`, in the tool environment (the lines run arduino-cli too).
ProcessRun::Command shell(const QString& commandLine,
                          const QString& shellPath = QString::fromLatin1(defaultShellPath));

} // namespace ToolCommands
