#pragma once

#include "bootcheck/BootCheckSettings.h"
#include "exec/TimeLimitSettings.h"
#include "serial/SerialNumberScheme.h"
#include "station/JobIdentity.h"
#include "fleet/FleetStoreSettings.h"
#include "station/SlotNames.h"

#include <QString>
#include <optional>

// How the station works, as one plain value handed to it: the window builds it from what it remembers,
// a job file or the command line from its flags. What the operator changes through the station comes back in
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
    // Each board gets a number of its own written into its image; none: every board gets the same bytes.
    std::optional<SerialNumberScheme> serialNumbers;
    // Station > Boot Check: each successful upload is followed by a check of the board's line; none: off.
    std::optional<BootCheckSettings> bootCheck;
    // The production job the station runs by; none: the operator's own choices.
    std::optional<JobIdentity> job;
    // Where the record is sent on to; absent: it stays on this station.
    std::optional<FleetStoreSettings> fleetStore;

    bool operator==(const StationOptions&) const = default;
};
