#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// What a save dialog asks: its title, where it starts, and the kinds of file it offers, the first chosen.
struct SaveFileQuestion
{
    struct Filter
    {
        QString name;   // "CSV files"
        QString suffix; // "csv"; empty: any file
    };

    QString title;
    QString suggestedPath;
    QList<Filter> filters;
};

// Shows a save dialog for `question`: the chosen file, or nothing when cancelled.
using SaveFileChooser = std::function<std::optional<QString>(const SaveFileQuestion& question)>;
// Opens a location the way the desktop does (a folder in the file manager); false when it could not.
using UrlOpener = std::function<bool(const QUrl& url)>;

// The platform's save dialog, modal over `parent`. A name typed without a suffix the dialog offers gets
// the suffix of the kind chosen.
SaveFileChooser systemSaveFileChooser(QWidget* parent);
UrlOpener systemUrlOpener();
