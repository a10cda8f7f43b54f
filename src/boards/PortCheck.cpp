#include "boards/PortCheck.h"

#include <QCoreApplication>

namespace PortCheck {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PortCheck", text);
}

// On Linux serial ports belong to a group (dialout, uucp, ...) whose members may use them. Joining it
// takes effect at the next login, so a member whose session is older still has no access.
QString linuxNoPermission(const QString& port, const PortSystem& system)
{
    const std::optional<PortSystem::Owner> owner = system.owner(port);
    const std::optional<PortSystem::Group> group =
        owner && owner->groupMayReadAndWrite ? system.group(owner->groupId) : std::nullopt;
    if (!group || group->name.isEmpty() || system.sessionGroupIds().contains(owner->groupId)) {
        // Joining a group would not help: the port's permissions deny it some other way.
        return tr("You may not read and write %1. Check its permissions with: ls -l %1").arg(port);
    }
    const bool member =
        group->members.contains(system.userName()) || system.primaryGroupId() == owner->groupId;
    if (member) {
        return tr("You may not read and write %1 in this session. You are a member of its group %2, but this "
                  "session started before you joined it: log out and in again.")
            .arg(port, group->name);
    }
    return tr("You may not read and write %1, which belongs to the group %2. Add yourself to that group:\n"
              "    sudo usermod -aG %2 $USER\n"
              "then log out and in again.")
        .arg(port, group->name);
}

} // namespace

Result check(const QString& port, const PortSystem& system, Platform platform)
{
    if (!system.exists(port))
        return {Verdict::Gone, tr("The board at %1 is no longer connected. Detect boards again.").arg(port)};
    if (system.mayReadAndWrite(port))
        return {};
    if (platform == Platform::MacOS) {
        return {Verdict::NoPermission,
                tr("You may not read and write %1. Unplug the board, plug it in again and "
                   "detect boards again; if that does not help, check the port's "
                   "permissions.")
                    .arg(port)};
    }
    return {Verdict::NoPermission, linuxNoPermission(port, system)};
}

} // namespace PortCheck
