#include "toolchain/FolderCreation.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

std::optional<QString> createFolderPath(const QString& path)
{
    // QDir::mkpath only answers yes or no; the operator needs to read why it failed.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!QFileInfo(path).isDir())
        return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
    return std::nullopt;
}
