/*
 * Tells image names by their extension and sorts paths by keys built from their file names.
 */
#include "firmware/HexFileNames.h"

#include "core/NaturalOrder.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace HexFileNames {

bool isHexName(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Without this test a file named just "hex" would pass, since -1 + 1 slices from 0 and keeps
    // the whole name.
    if (dot < 0)
        return false;
    return fileName.sliced(dot + 1).toString().toLower() == u"hex";
}

QStringList sortedByFileName(const QStringList& paths)
{
    // Each key is built once, not at every comparison, and the path travels beside it unchanged,
    // so the composed name never replaces the real one.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(paths.size());
    for (const QString& path : paths)
        keyed.emplace_back(QFileInfo(path).fileName().normalized(QString::NormalizationForm_C), path);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return NaturalOrder::before(a.first, b.first); });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (auto& entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}

} // namespace HexFileNames
