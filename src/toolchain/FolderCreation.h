#pragma once

#include <QString>
#include <optional>

// Creates a folder and any missing parents; an existing folder is fine. Returns the system's
// reason when the folder cannot be there afterwards (for instance a file of that name).
std::optional<QString> createFolderPath(const QString& path);
