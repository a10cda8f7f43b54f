#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ToolVersion {

// The version in the output of `arduino-cli version --format jsonmini`, e.g. "1.1.1" from
// {"Application":"arduino-cli","VersionString":"1.1.1",...}. Other keys are ignored; output that is
// not such an object, or has no non-empty VersionString text, gives no version.
std::optional<QString> parse(QByteArrayView output);

// Whether the tool is there, as far as the application knows.
enum class Presence
{
    Unknown, // not checked yet, or being checked
    Installed,
    Missing,
};

// The tool's version as the operator is told it: the version read, "not installed" when the tool is
// missing, "unknown" when it is there (or not yet looked for) but its version was not read.
QString shown(const std::optional<QString>& version, Presence presence);

} // namespace ToolVersion
