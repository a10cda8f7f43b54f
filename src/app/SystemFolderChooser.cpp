/*
 * Wraps the platform's folder dialog in a function object that turns the empty answer of a cancel
 * into nullopt.
 */
#include "app/SystemFolderChooser.h"

#include <QFileDialog>

FirmwareFolder::FolderChooser systemFolderChooser(QWidget* parent)
{
    return [parent](const QString& message) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(parent, message);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
}
