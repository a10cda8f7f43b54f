#pragma once

#include "fleet/FleetStoreSettings.h"

#include <functional>
#include <optional>

class QWidget;

// Station > Fleet Store...: asks where the record is sent on. The answer: nothing when the operator
// cancelled; otherwise the new settings, themselves absent when sending is turned off. Only settings
// that FleetStoreSettings::refusal() takes come back. Tests answer it themselves.
struct FleetStoreAnswer
{
    std::optional<FleetStoreSettings> settings;
};
using FleetStoreAsker =
    std::function<std::optional<FleetStoreAnswer>(const std::optional<FleetStoreSettings>& current)>;

// A dialog of its own, modal over `parent`.
FleetStoreAsker systemFleetStoreAsker(QWidget* parent);
