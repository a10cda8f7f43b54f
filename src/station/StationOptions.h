#pragma once

#include "exec/TimeLimitSettings.h"
#include "fleet/FleetStoreSettings.h"
#include "station/SlotNames.h"

#include <QString>
#include <optional>

// How the station works, as one plain value handed to it: the window builds it from what it remembers,
// the command line from its flags. What the operator changes through the station comes back in
// Station::optionsChanged.
struct StationOptions
{
    // Station > Retry a Failed Upload: how many more times a failed upload is tried, 0 to maxRetries.
    int retries = 0;
    static constexpr int maxRetries = 3;
    // How long an upload and a detection may take.
    TimeLimitSettings timeLimits;
    // Where uploads.jsonl is kept.
    QString recordFolder;
    // The name the record gives the station; empty: the host's name.
    QString stationName;
    SlotNames slotNames;
    // Station mode is on; it comes on once the boards are followed.
    bool stationMode = false;
    // Where the record is sent on to; absent: it stays on this station.
    std::optional<FleetStoreSettings> fleetStore;

    bool operator==(const StationOptions&) const = default;
};
