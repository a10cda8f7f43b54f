/*
 * Answers questions about ports, users and groups from the running system, through POSIX calls and
 * Qt's file functions. Nothing is cached, so each call sees the state of that moment, and a failed
 * lookup comes back as an empty value rather than an error. The port itself is never opened.
 */
#include "boards/PortSystem.h"

#include "boards/PortLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The user's entry; its strings live in `buffer`, which the caller keeps. The _r lookups want a buffer
// and say when it is too small (a large group lists many members).
std::optional<passwd> currentUser(std::vector<char>& buffer)
{
    buffer.assign(4096, 0);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int failure = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // The buffer grows fourfold from 4096 bytes up to 4 MiB; if even that is too small, the
        // lookup fails like any other.
        if (failure == ERANGE && buffer.size() < (1u << 22)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (failure != 0 || !found)
            return std::nullopt;
        return entry;
    }
}

class HostPortSystem final : public PortSystem
{
public:
    bool exists(const QString& path) const override { return QFileInfo::exists(path); }

    bool mayReadAndWrite(const QString& path) const override
    {
        // access judges by the real user and group IDs, not the effective ones.
        return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    }

    std::optional<Owner> owner(const QString& path) const override
    {
        struct stat status
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return std::nullopt;
        const mode_t groupReadWrite = S_IRGRP | S_IWGRP;
        // Both bits are required: mode 0660 counts as group access, 0640 does not.
        return Owner{uint(status.st_gid), (status.st_mode & groupReadWrite) == groupReadWrite};
    }

    std::optional<Group> group(uint groupId) const override
    {
        std::vector<char> buffer(4096);
        for (;;) {
            ::group entry{};
            ::group* found = nullptr;
            const int failure = ::getgrgid_r(gid_t(groupId), &entry, buffer.data(), buffer.size(), &found);
            if (failure == ERANGE && buffer.size() < (1u << 22)) {
                buffer.resize(buffer.size() * 4);
                continue;
            }
            // A group that does not exist is no failure code but a null result, so both are
            // tested.
            if (failure != 0 || !found)
                return std::nullopt;
            Group result{QFile::decodeName(entry.gr_name), {}};
            // This list usually leaves out users who have the group as their primary one, which is
            // why primaryGroupId is a question of its own.
            for (char** member = entry.gr_mem; member && *member; ++member)
                result.members.append(QFile::decodeName(*member));
            return result;
        }
    }

    QString userName() const override
    {
        std::vector<char> buffer;
        const std::optional<passwd> user = currentUser(buffer);
        return user ? QFile::decodeName(user->pw_name) : QString();
    }

    std::optional<uint> primaryGroupId() const override
    {
        std::vector<char> buffer;
        const std::optional<passwd> user = currentUser(buffer);
        return user ? std::optional<uint>(uint(user->pw_gid)) : std::nullopt;
    }

    QList<uint> sessionGroupIds() const override
    {
        // POSIX leaves open whether getgroups includes the effective group, so it is added here;
        // an ID may therefore appear twice.
        QList<uint> ids{uint(::getegid()), uint(::getgid())};
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            std::vector<gid_t> groups(static_cast<size_t>(count));
            const int filled = ::getgroups(count, groups.data());
            // If the second call fails, filled is -1 and the loop adds nothing.
            for (int i = 0; i < filled; ++i)
                ids.append(uint(groups[size_t(i)]));
        }
        return ids;
    }

    QString lockFolder() const override { return PortLock::systemFolder(); }
};

} // namespace

const PortSystem& PortSystem::host()
{
    // Built on first use, once even if several threads ask together, and shared by all callers
    // afterwards.
    static const HostPortSystem system;
    return system;
}
