#pragma once

#include "core/FileLock.h"

#include <QString>

// One station per board: while this application flashes a port it holds a FileLock on a file that
// stands for the port (its real device, so every name of it is one lock) in a folder every user may
// write, so another window or command-line station of any user, or another upload in this process,
// is refused at once.
namespace PortLock {

// Tries once, never waiting; `lockFolder` is where the lock files are (systemFolder() in use).
FileLock take(const QString& port, const QString& lockFolder);

// The file that stands for `port` in `lockFolder`.
QString filePathFor(const QString& port, const QString& lockFolder);
// The first world-writable sticky folder of the system's lock folder, /var/lock and /tmp: chosen by the
// folders' modes alone, so every user and process picks the same one.
QString systemFolder();

} // namespace PortLock
