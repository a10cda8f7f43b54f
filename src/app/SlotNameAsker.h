#pragma once

#include "station/SlotNaming.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks the operator for a slot's new name: the name given (empty clears it), or nothing when the
// operator cancelled. Tests answer it themselves.
using SlotNameAsker = std::function<std::optional<QString>(const SlotNaming& naming)>;

// A small dialog of its own, modal over `parent`.
SlotNameAsker systemSlotNameAsker(QWidget* parent);
