#pragma once

#include "boards/BoardIdentity.h"
#include "station/StationTally.h"

#include <QList>
#include <QString>

// Which boards station mode flashes: each USB serial board plugged in while it is on, once, and not
// again until it has been unplugged. Boards that were already there when it was switched on, or when the
// watch began, are left alone until they have been unplugged too. It also keeps the shift's tally of how
// the uploads it started ended, in all and per image, across switching off and on, until it is reset.
// Free of processes and widgets, so it is tested as a table.
class StationMode
{
public:
    using ImageCount = StationTally::ImageCount;

    bool isOn() const { return m_on; }
    // The boards present now are not flashed until they have been unplugged. The tally goes on; it begins
    // now when it never began.
    void switchOn(const QList<BoardIdentity>& present);
    void switchOff();

    // A board that was there when the watch began: treated as present at switching on.
    void notePresent(const BoardIdentity& board);
    // A board was plugged in. True when station mode is on and the board is to be flashed now; it then
    // counts as flashed until it is unplugged.
    bool takeForFlashing(const BoardIdentity& board);
    // A board (usually known by its port alone) was unplugged.
    void unplugged(const BoardIdentity& board);
    // The board counts as flashed (or left alone) until it is unplugged: plugging it in again is what
    // gets it flashed.
    bool isServed(const BoardIdentity& board) const;

    // Which tally the uploads started now belong to: those started before a reset are not counted after it.
    int session() const { return m_session; }
    // An upload of `session` ended, done or failed, with the image it read (by SHA-256); counted even when
    // station mode was switched off since it started. One stopped before it read the image (no SHA-256)
    // counts in all but under no image.
    void count(int session, bool done, const QString& sha256 = QString(),
               const QString& fileName = QString());
    int done() const { return m_tally.done; }
    int failed() const { return m_tally.failed; }
    // Per image (by SHA-256), in the order the images were first flashed.
    const QList<ImageCount>& imageCounts() const { return m_tally.images; }
    // "blink.hex 3f2a1b0c9d8e: 12 · Failed 1", one part per image; empty before any.
    QString imageCountsText() const { return m_tally.imagesText(); }

    const StationTally& tally() const { return m_tally; }
    // The tally kept from an earlier run.
    void setTally(StationTally tally) { m_tally = std::move(tally); }
    // "Reset Counts": nothing counted, since `now`; uploads still running are not counted when they end.
    void resetTally(const QDateTime& now);

private:
    bool m_on = false;
    QList<BoardIdentity> m_served;
    int m_session = 0;
    StationTally m_tally;
};
