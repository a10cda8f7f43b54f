#pragma once

#include "boards/PortSystem.h"

#include <QString>

// Whether the chosen board's port can be used, checked just before the tool runs and without opening
// the port (opening a Mega's port resets the board).
namespace PortCheck {

enum class Verdict
{
    Usable,
    Gone,         // the port is no longer there
    NoPermission, // this session may not read and write it
};

struct Result
{
    Verdict verdict = Verdict::Usable;
    // What to tell the operator, with the fix; empty when the port is usable.
    QString message;

    bool isUsable() const { return verdict == Verdict::Usable; }
};

// The fix for a port without permission depends on how the platform grants access to serial ports.
enum class Platform
{
    Linux,
    MacOS,
};

#ifdef Q_OS_MACOS
inline constexpr Platform hostPlatform = Platform::MacOS;
#else
inline constexpr Platform hostPlatform = Platform::Linux;
#endif

Result check(const QString& port, const PortSystem& system = PortSystem::host(),
             Platform platform = hostPlatform);

} // namespace PortCheck
