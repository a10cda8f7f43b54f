#include "app/SystemFileActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>
#include <algorithm>

namespace {

QString filterText(const SaveFileQuestion::Filter& filter)
{
    return filter.suffix.isEmpty() ? QStringLiteral("%1 (*)").arg(filter.name)
                                   : QStringLiteral("%1 (*.%2)").arg(filter.name, filter.suffix);
}

} // namespace

SaveFileChooser systemSaveFileChooser(QWidget* parent)
{
    return [parent](const SaveFileQuestion& question) -> std::optional<QString> {
        QStringList filters;
        for (const SaveFileQuestion::Filter& filter : question.filters)
            filters.append(filterText(filter));
        QString chosenFilter = filters.value(0);
        QString path = QFileDialog::getSaveFileName(parent, question.title, question.suggestedPath,
                                                    filters.join(QStringLiteral(";;")), &chosenFilter);
        if (path.isEmpty())
            return std::nullopt;
        const bool hasOfferedSuffix =
            std::ranges::any_of(question.filters, [&path](const SaveFileQuestion::Filter& filter) {
                return filter.suffix.isEmpty() || path.endsWith(u'.' + filter.suffix, Qt::CaseInsensitive);
            });
        const qsizetype chosen = filters.indexOf(chosenFilter);
        if (!hasOfferedSuffix && chosen >= 0)
            path += u'.' + question.filters.at(chosen).suffix;
        return path;
    };
}

UrlOpener systemUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}
