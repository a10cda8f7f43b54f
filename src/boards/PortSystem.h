#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the port check asks of the operating system about a serial port and the user, none of it by
// opening the port. Tests answer for the system through a subclass.
class PortSystem
{
public:
    struct Owner
    {
        uint groupId = 0;
        // The group's members may both read and write the port (mode bits g+rw).
        bool groupMayReadAndWrite = false;
    };

    struct Group
    {
        QString name;
        // The members the group database lists (the users whose primary group it is are not among them).
        QStringList members;
    };

    virtual ~PortSystem() = default;

    // The path leads to something (a link is followed).
    virtual bool exists(const QString& path) const = 0;
    // This session may read and write it (access() with R_OK | W_OK).
    virtual bool mayReadAndWrite(const QString& path) const = 0;
    virtual std::optional<Owner> owner(const QString& path) const = 0;
    // From the group database, as it stands now (getgrgid).
    virtual std::optional<Group> group(uint groupId) const = 0;
    // The user's login name and primary group from the user database.
    virtual QString userName() const = 0;
    virtual std::optional<uint> primaryGroupId() const = 0;
    // The groups this session runs with: fixed when the user logged in (getgroups).
    virtual QList<uint> sessionGroupIds() const = 0;
    // Where the ports' locks are kept (see PortLock): one folder for every station of every user.
    virtual QString lockFolder() const = 0;

    // The running system's answers. Quick local calls, but a group lookup may reach a directory
    // service, so callers that must never wait may ask from a worker thread; it is thread-safe.
    static const PortSystem& host();
    // The same, for holders that keep a shared pointer (it owns nothing).
    static std::shared_ptr<const PortSystem> sharedHost() { return {std::shared_ptr<void>(), &host()}; }
};
