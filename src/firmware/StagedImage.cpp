/*
 * Writes the image bytes into a fresh temporary folder and hands back the folder's owner with the
 * copy's path, or an error alone.
 */
#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

StagedImage StagedImage::of(const QByteArray& bytes, const QString& imageFileName)
{
    StagedImage staged;
    auto folder =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vantrel-upload-XXXXXX"));
    if (!folder->isValid()) {
        staged.error =
            QCoreApplication::translate("StagedImage", "Cannot make a temporary folder for the image: %1")
                .arg(folder->errorString());
        return staged;
    }
    // Only the last extension is replaced: FW.v2.HEX becomes FW.v2.hex.
    const QString copyPath =
        folder->filePath(QFileInfo(imageFileName).completeBaseName() + QStringLiteral(".hex"));
    QFile copy(copyPath);
    // Flushing brings out errors that buffering can hold back, such as a full disk. On failure the
    // local pointer goes, and the folder with it.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        staged.error = QCoreApplication::translate("StagedImage", "Cannot write a copy of the image: %1")
                           .arg(copy.errorString());
        return staged;
    }
    staged.folder = std::move(folder);
    staged.path = copyPath;
    return staged;
}
