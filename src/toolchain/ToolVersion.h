#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ToolVersion {

// The version in the output of `arduino-cli version --format jsonmini`, e.g. "1.1.1" from
// {"Application":"arduino-cli","VersionString":"1.1.1",...}. Other keys are ignored; output that is
// not such an object, or has no non-empty VersionString text, gives no version.
std::optional<QString> parse(QByteArrayView output);

} // namespace ToolVersion
