#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// Shows a save dialog starting at `suggestedPath`: the chosen file, or nothing when cancelled.
using SaveFileChooser = std::function<std::optional<QString>(const QString& suggestedPath)>;
// Opens a location the way the desktop does (a folder in the file manager); false when it could not.
using UrlOpener = std::function<bool(const QUrl& url)>;

// The platform's save dialog, modal over `parent`.
SaveFileChooser systemSaveFileChooser(QWidget* parent);
UrlOpener systemUrlOpener();
