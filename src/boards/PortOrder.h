#pragma once

#include <QStringView>

// The order boards and their rows are listed in: by port, with runs of digits compared as numbers, so
// /dev/ttyACM2 comes before /dev/ttyACM10 and a person finds a board where they expect it.
namespace PortOrder {

bool before(QStringView left, QStringView right);

} // namespace PortOrder
