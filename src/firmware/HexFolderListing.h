#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reads a firmware folder from disk. Blocking and free of any state, so it runs on a worker thread.
namespace HexFolderListing {

struct Result
{
    // The folder's direct .hex entries as absolute paths, in file-name order.
    QStringList hexFiles;
    // Why the folder could not be read ("Permission denied", ...); absent on success.
    std::optional<QString> error;
};

Result read(const QString& folder);

} // namespace HexFolderListing
