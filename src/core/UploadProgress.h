#pragma once

#include "core/UploadOutcome.h"

#include <QString>

// Where an upload stands, as avrdude's progress bars tell it: a value the parser produces and the
// window's progress bar shows.
struct UploadProgress
{
    enum class Phase
    {
        NotStarted,       // no bar yet: the board is being reset, the tool waits for the bootloader
        ReadingSignature, // a "Reading" bar before anything was written (older avrdude only)
        Erasing,
        Writing,
        Verifying, // a "Reading" bar after the writing: the flash read back and compared
        Done,      // avrdude reported the whole image verified
        Checking,  // flashed; the boot check listens for the board's line
    };

    enum class State
    {
        Running,
        Completed, // the bar ended at 100 %
        Failed,    // the bar was filled with '-' or ended short of 100 %, or the comparison failed
    };

    Phase phase = Phase::NotStarted;
    int percent = 0; // within the phase, 0 to 100
    State state = State::Running;

    bool operator==(const UploadProgress&) const = default;

    // What the progress bar says: "Writing 46 %", "Verifying failed at 40 %", "Done".
    QString text() const;

    // Where one bar for the whole upload stands, 0 to 100: writing fills the first half, verifying the
    // second. Reading the signature and erasing come before any writing.
    int overallPercent() const;

    // What a row says once its upload is over: the last phase reached with its percent ("Failed while
    // writing, 63 %", "Cancelled while verifying, 40 %", "Timed out while waiting for the board"), or
    // "Done". Never a text that looks as if the upload still ran.
    QString endedText(UploadOutcome outcome) const;
};
