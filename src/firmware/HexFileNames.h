#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Which directory entries are firmware images, and their order; names only, no disk access.
namespace HexFileNames {

// The text after the last dot, lowercased without locale, is "hex". Only the name is looked at,
// so a folder called old.hex counts as well.
bool isHexName(QStringView fileName);

// Sorts paths by their file names as a person counts (NaturalOrder) after NFC composition, so fw-2
// comes before fw-10; equal names keep their order.
QStringList sortedByFileName(const QStringList& paths);

} // namespace HexFileNames
