#pragma once

#include <QString>
#include <optional>

namespace TranscriptFile {

// Writes `transcript` as UTF-8 to `path`, replacing the file whole or not at all. Returns nothing when it
// is written, else why not, in words for the operator. Blocks on the disk: keep it off the GUI thread.
[[nodiscard]] std::optional<QString> write(const QString& path, const QString& transcript);

} // namespace TranscriptFile
