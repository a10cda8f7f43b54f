/*
 * Decides the word, detail and look of a tile from plain values, keeping no state. For an upload,
 * of() asks in order whether the board waits, whether it has an outcome and whether it is between
 * attempts, and leaves the rest to running(), which words the phase. Boards without an upload go
 * through withoutUpload().
 */
#include "station/BoardTileFace.h"

#include <QCoreApplication>

namespace {

// Free functions have no class to take a translation context from, so it is named here.
QString tr(const char* text)
{
    return QCoreApplication::translate("BoardTileFace", text);
}

QString percent(int value)
{
    return tr("%1 %").arg(value);
}

BoardTileFace waiting()
{
    return {tr("Waiting"), QString(), BoardTileFace::Look::Idle};
}

BoardTileFace running(const UploadProgress& progress)
{
    using Phase = UploadProgress::Phase;
    switch (progress.phase) {
    // These phases show no percent; the number appears once writing starts.
    case Phase::NotStarted:
    case Phase::ReadingSignature:
    case Phase::Erasing:
        return {tr("Flashing"), QString(), BoardTileFace::Look::Busy};
    case Phase::Writing:
        return {tr("Flashing"), percent(progress.percent), BoardTileFace::Look::Busy};
    case Phase::Verifying:
        return {tr("Verifying"), percent(progress.percent), BoardTileFace::Look::Busy};
    case Phase::Done:
        // The end of the last phase is not yet a pass: the tile stays at "Verifying 100 %" until
        // of() sees an outcome.
        return {tr("Verifying"), percent(100), BoardTileFace::Look::Busy};
    default:
        break;
    }
    // A step added after the flash (a check of the board) is worded by the progress itself.
    return {progress.text(), QString(), BoardTileFace::Look::Busy};
}

} // namespace

QString BoardTileFace::text() const
{
    if (detail.isEmpty())
        return word;
    // A failure's detail is a reason and gets a colon, "FAIL: timed out"; a percent follows its
    // word directly, "Flashing 40 %".
    return look == Look::Failed ? tr("%1: %2").arg(word, detail) : tr("%1 %2").arg(word, detail);
}

namespace BoardTileFaces {

BoardTileFace withoutUpload(BoardWithoutUpload board)
{
    switch (board) {
    case BoardWithoutUpload::StationModeOff:
        break;
    case BoardWithoutUpload::Waits:
        return waiting();
    case BoardWithoutUpload::LeftAlone:
        return {tr("Replug"), tr("to flash it"), BoardTileFace::Look::Idle};
    }
    return {tr("Idle"), QString(), BoardTileFace::Look::Idle};
}

BoardTileFace of(const TileUpload& upload)
{
    // Tested before the outcome, so a board that waits to be flashed again shows "Waiting" instead
    // of its earlier "PASS" or "FAIL".
    if (upload.boardWaits || !upload.started)
        return waiting();
    if (!upload.outcome) {
        if (upload.waitingToRetry)
            return {tr("Retrying"), QString(), BoardTileFace::Look::Busy};
        return running(upload.progress);
    }
    switch (*upload.outcome) {
    case UploadOutcome::Done:
        return {tr("PASS"), QString(), BoardTileFace::Look::Passed};
    case UploadOutcome::Failed:
        return {tr("FAIL"), upload.reason, BoardTileFace::Look::Failed};
    case UploadOutcome::TimedOut:
        return {tr("FAIL"), tr("timed out"), BoardTileFace::Look::Failed};
    case UploadOutcome::Cancelled:
        return {tr("CANCELLED"), QString(), BoardTileFace::Look::Stopped};
    }
    return waiting();
}

} // namespace BoardTileFaces
