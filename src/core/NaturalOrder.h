#pragma once

#include <QStringView>

// The order a person counts in, for names of ports and files alike: runs of digits compare as numbers
// (fw-2 before fw-10, ttyACM2 before ttyACM10), letters without regard to case, everything else by
// Unicode code point (so a character beyond U+FFFF sorts after U+E000..U+FFFF). No locale. Names that
// differ only in leading zeros or case still differ (fewer zeros first, then by code point, capitals
// first), so the order is strict and a sort gives the same list whatever order the names came in.
namespace NaturalOrder {

bool before(QStringView left, QStringView right);

} // namespace NaturalOrder
