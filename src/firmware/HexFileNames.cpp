/*
 * Recognises .hex names and sorts paths by file name in code-point order, independent of the
 * locale.
 */
#include "firmware/HexFileNames.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace HexFileNames {

namespace {

// Moves surrogates above U+E000..U+FFFF so that comparing UTF-16 units gives code-point order.
char16_t codePointRank(char16_t unit)
{
    // Surrogates move to F800..FFFF and E000..FFFF moves down to D800..F7FF. So U+FF5E (rank F75E)
    // sorts before U+1F600, whose first unit D83D ranks F83D.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return static_cast<char16_t>(unit + 0x2000);
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    return unit;
}

} // namespace

bool isHexName(QStringView fileName)
{
    // Only the last extension counts, in any case: "a.HEX" passes, "a.hex.txt" does not.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    return fileName.sliced(dot + 1).toString().toLower() == u"hex";
}

bool codePointLess(QStringView left, QStringView right)
{
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    // Also covers equal names, which must give false for the sort to be valid. A prefix comes
    // first: "ab" before "abc".
    if (r == right.end())
        return false;
    if (l == left.end())
        return true;
    return codePointRank(l->unicode()) < codePointRank(r->unicode());
}

QStringList sortedByFileName(const QStringList& paths)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(paths.size());
    // Composed and decomposed accents get the same key, while the path itself is returned
    // unchanged.
    for (const QString& path : paths)
        keyed.emplace_back(QFileInfo(path).fileName().normalized(QString::NormalizationForm_C), path);
    // Stable, so equal names from different folders keep their given order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (auto& entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}

} // namespace HexFileNames
