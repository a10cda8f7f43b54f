#pragma once

#include "station/StationOptions.h"

class Station;
class StationSettings;

// The station's options and its ticked boards as the window keeps them between launches: read from the
// settings when the station is made, written back whenever the station reports a change.
namespace RememberedOptions {

// `options` with what the operator set last time: the retries, the slot names, station mode and the boot
// check; and the
// station's name in the record, when one is set.
StationOptions read(const StationSettings& settings, StationOptions options);
void write(StationSettings& settings, const StationOptions& options);
// From now on, what `station` reports to remember goes into `settings`.
void keep(Station& station, StationSettings& settings);

} // namespace RememberedOptions
