#pragma once

#include "boards/BoardIdentity.h"

#include <QList>
#include <QString>

// Which boards station mode flashes: each USB serial board plugged in while it is on, once, and not
// again until it has been unplugged. Boards that were already there when it was switched on, or when the
// watch began, are left alone until they have been unplugged too. It also counts how the uploads it
// started ended since it was switched on, in all and per image. Free of processes and widgets, so it is
// tested as a table.
class StationMode
{
public:
    // How many uploads of one image station mode has done and failed since it was switched on.
    struct ImageCount
    {
        QString sha256;
        QString fileName;
        int done = 0;
        int failed = 0;
    };

    bool isOn() const { return m_on; }
    // The boards present now are not flashed until they have been unplugged; the counts start at nothing.
    void switchOn(const QList<BoardIdentity>& present);
    void switchOff();

    // A board that was there when the watch began: treated as present at switching on.
    void notePresent(const BoardIdentity& board);
    // A board was plugged in. True when station mode is on and the board is to be flashed now; it then
    // counts as flashed until it is unplugged.
    bool takeForFlashing(const BoardIdentity& board);
    // A board (usually known by its port alone) was unplugged.
    void unplugged(const BoardIdentity& board);

    // Which switching on the uploads started now belong to; results of an earlier one are not counted.
    int session() const { return m_session; }
    // An upload of `session` ended, done or failed, with the image it read (by SHA-256). One stopped
    // before it read the image (no SHA-256) counts in all but under no image.
    void count(int session, bool done, const QString& sha256 = QString(),
               const QString& fileName = QString());
    int done() const { return m_done; }
    int failed() const { return m_failed; }
    // Per image (by SHA-256), in the order the images were first flashed.
    const QList<ImageCount>& imageCounts() const { return m_imageCounts; }
    // "blink.hex 3f2a1b0c9d8e: 12 · Failed 1", one part per image; empty before any.
    QString imageCountsText() const;

private:
    bool isServed(const BoardIdentity& board) const;

    bool m_on = false;
    QList<BoardIdentity> m_served;
    int m_session = 0;
    int m_done = 0;
    int m_failed = 0;
    QList<ImageCount> m_imageCounts;
};
