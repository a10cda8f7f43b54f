#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Which directory entries are firmware images, and their order; names only, no disk access.
namespace HexFileNames {

// The text after the last dot, lowercased without locale, is "hex". Only the name is looked at,
// so a folder called old.hex counts as well.
bool isHexName(QStringView fileName);

// Orders by Unicode code point, so a character beyond U+FFFF sorts after U+E000..U+FFFF, which
// a plain UTF-16 comparison gets wrong. No locale, case folding or number awareness.
bool codePointLess(QStringView left, QStringView right);

// Sorts paths by their file names in code-point order after NFC composition; equal names keep
// their order.
QStringList sortedByFileName(const QStringList& paths);

} // namespace HexFileNames
