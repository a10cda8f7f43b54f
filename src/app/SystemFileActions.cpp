/*
 * Wraps the desktop's save dialog and URL opening in function objects, so that their users depend
 * on two plain signatures and no dialog class.
 */
#include "app/SystemFileActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>

SaveFileChooser systemSaveFileChooser(QWidget* parent)
{
    return [parent](const QString& suggestedPath) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            parent, QCoreApplication::translate("SystemFileActions", "Save Transcript"), suggestedPath,
            QCoreApplication::translate("SystemFileActions", "Text files (*.txt);;All files (*)"));
        // The dialog answers a cancel with an empty path; nullopt makes that case explicit.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

UrlOpener systemUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}
