#pragma once

#include "exec/RunLimits.h"

#include <chrono>

// How long each kind of run may take: the one place these limits are set. Tests shorten them.
struct TimeLimitSettings
{
    // An upload that prints nothing for 30 s is stuck (the programmer waits forever for a board
    // that does not answer); a whole upload of a Mega 2560 takes well under a minute.
    RunLimits upload{std::chrono::seconds(30), std::chrono::minutes(10)};
    // Listing the boards takes seconds; a discovery that hangs must not keep Detect busy.
    RunLimits detection{std::nullopt, std::chrono::minutes(2)};
    // Downloads can be slow, but never silent forever: a generous limit for each step.
    RunLimits toolInstallation{std::nullopt, std::chrono::minutes(20)};
    RunLimits coreInstallation{std::nullopt, std::chrono::minutes(20)};

    // The widest an upload's limits may be set (a production job sets them): a board that does not answer
    // holds its slot no longer than this.
    static constexpr std::chrono::seconds longestUploadSilence{std::chrono::minutes(10)};
    static constexpr std::chrono::seconds longestUploadTotal{std::chrono::hours(1)};

    bool operator==(const TimeLimitSettings&) const = default;
};
