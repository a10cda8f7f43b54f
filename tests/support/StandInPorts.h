#pragma once

#include "boards/PortSystem.h"

// Serial ports as the tests' stand-in boards need them: every port is there and may be used,
// whatever path the stand-in listing names.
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
};
