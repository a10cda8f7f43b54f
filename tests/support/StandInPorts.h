#pragma once

#include "boards/PortSystem.h"

#include <QTemporaryDir>
#include <mutex>
#include <optional>

// Serial ports as the tests' stand-in boards need them: every port is there and may be used,
// whatever path the stand-in listing names. Their locks are this object's own, so tests that name the
// same ports at once never hold each other's; their folder is made when the first lock is taken, so a
// test that watches the temporary folder sees it only once an upload began.
class OpenPorts : public PortSystem
{
public:
    bool exists(const QString&) const override { return true; }
    bool mayReadAndWrite(const QString&) const override { return true; }
    std::optional<Owner> owner(const QString&) const override { return Owner{}; }
    std::optional<Group> group(uint) const override { return std::nullopt; }
    QString userName() const override { return QStringLiteral("operator"); }
    std::optional<uint> primaryGroupId() const override { return std::nullopt; }
    QList<uint> sessionGroupIds() const override { return {}; }
    QString lockFolder() const override
    {
        // Uploads take their locks on worker threads.
        std::call_once(m_made, [this] { m_lockFolder.emplace(); });
        return m_lockFolder->path();
    }

private:
    mutable std::once_flag m_made;
    mutable std::optional<QTemporaryDir> m_lockFolder;
};
