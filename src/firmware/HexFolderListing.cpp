#include "firmware/HexFolderListing.h"

#include "firmware/HexFileNames.h"
#include "firmware/LocalFileName.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace HexFolderListing {

Result read(const QString& folder)
{
    // std::filesystem rather than QDir: it says why a folder cannot be read.
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::directory_iterator entry(fs::path(LocalFileName::encode(folder).toStdString()), failure);
    QStringList hexFiles;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (; !failure && entry != fs::directory_iterator(); entry.increment(failure)) {
        // A name that is not valid UTF-8 keeps its bytes, so that it opens by its real name.
        const QString name =
            LocalFileName::decode(QByteArray::fromStdString(entry->path().filename().native()));
        if (HexFileNames::isHexName(name))
            hexFiles.append(prefix + name);
    }
    if (failure)
        return {{}, QString::fromLocal8Bit(failure.message())};
    return {HexFileNames::sortedByFileName(hexFiles), std::nullopt};
}

} // namespace HexFolderListing
