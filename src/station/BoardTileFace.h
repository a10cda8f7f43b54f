#pragma once

#include "core/UploadOutcome.h"
#include "core/UploadProgress.h"

#include <QString>
#include <optional>

// What a board's tile on the operator view says, to be read from two metres: one large word, a percent
// or a reason beside it, and the kind of colour it is drawn in.
struct BoardTileFace
{
    enum class Look
    {
        // Nothing to tell: no upload, or the board waits for one.
        Idle,
        Busy,
        Passed,
        Failed,
        // Stopped by a person: neither a pass nor the board's failure.
        Stopped,
    };

    QString word;
    // "40 %" beside a word that runs, the reason beside "FAIL"; empty when the word says it all.
    QString detail;
    Look look = Look::Idle;

    // All of it on one line: "Flashing 40 %", "FAIL: the board did not answer", "PASS".
    QString text() const;

    bool operator==(const BoardTileFace&) const = default;
};

// What of an upload a tile shows, as a plain value, so that what the tile says is decided by a table.
struct TileUpload
{
    bool started = false;
    // Between a failed attempt and the next one.
    bool waitingToRetry = false;
    std::optional<UploadOutcome> outcome{};
    UploadProgress progress{};
    // Why it failed, shortened as a row shows it.
    QString reason{};
    // Its board waits to be flashed again (its turn, the changed image): how it went no longer holds.
    bool boardWaits = false;
};

// Where a board stands that has no upload to show.
enum class BoardWithoutUpload
{
    // Station mode is off: nothing flashes it.
    StationModeOff,
    // Station mode flashes it when its turn, or the image, comes.
    Waits,
    // Station mode leaves it alone until it is plugged in again: it was there when station mode came on,
    // or could not be flashed when it came (no image, a refused one).
    LeftAlone,
};

namespace BoardTileFaces {

BoardTileFace withoutUpload(BoardWithoutUpload board);
BoardTileFace of(const TileUpload& upload);

} // namespace BoardTileFaces
