#pragma once

#include <QString>
#include <optional>

// The SHA-256 of a file's contents as lower-case hex, or nothing when it cannot be read.
std::optional<QString> sha256OfFile(const QString& path);
