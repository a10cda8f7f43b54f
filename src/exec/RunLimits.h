#pragma once

#include <chrono>
#include <optional>

// The watchdog of one run: a run that prints nothing for `silence`, or runs longer than `total`
// in all, is ended as timed out. An absent limit never fires.
struct RunLimits
{
    std::optional<std::chrono::milliseconds> silence;
    std::optional<std::chrono::milliseconds> total;
    // How long the processes of a run that is being ended get between SIGTERM and SIGKILL.
    std::chrono::milliseconds grace{2000};

    bool operator==(const RunLimits&) const = default;
};
