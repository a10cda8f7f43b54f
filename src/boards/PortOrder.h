#pragma once

#include "core/NaturalOrder.h"

#include <QStringView>

// The order boards and their rows are listed in: by port as a person counts, so /dev/ttyACM2 comes
// before /dev/ttyACM10 and a person finds a board where they expect it, as they find an image.
namespace PortOrder {

inline bool before(QStringView left, QStringView right)
{
    return NaturalOrder::before(left, right);
}

} // namespace PortOrder
