#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

StagedImage StagedImage::of(const QString& imagePath)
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
    const QString copyPath =
        folder->filePath(QFileInfo(imagePath).completeBaseName() + QStringLiteral(".hex"));
    QFile source(imagePath);
    if (!source.copy(copyPath)) {
        staged.error = QCoreApplication::translate("StagedImage", "Cannot read the firmware image %1: %2")
                           .arg(QFileInfo(imagePath).fileName(), source.errorString());
        return staged;
    }
    staged.folder = std::move(folder);
    staged.path = copyPath;
    return staged;
}
