#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The shift's tally of station mode: how its uploads ended, in all and per image, since when. It outlives
// station mode being switched off and on, and the program, and starts again only when the operator resets
// it. A plain value, so it is kept in the settings as it is.
struct StationTally
{
    // How many uploads of one image (by SHA-256) were done and failed.
    struct ImageCount
    {
        QString sha256;
        QString fileName;
        int done = 0;
        int failed = 0;

        bool operator==(const ImageCount&) const = default;
    };

    int done = 0;
    int failed = 0;
    // In the order the images were first flashed.
    QList<ImageCount> images;
    // When counting began; invalid before station mode was ever switched on.
    QDateTime since;

    // An upload ended, done or failed, with the image it read; one stopped before it read the image (no
    // SHA-256) counts in all but under no image.
    void count(bool wasDone, const QString& sha256 = QString(), const QString& fileName = QString());
    // "blink.hex 3f2a1b0c9d8e: 12 · Failed 1", one part per image; empty before any.
    QString imagesText() const;

    // Compact JSON, as the settings keep it.
    QByteArray toJson() const;
    // What toJson() wrote; anything else (a hand-edited or broken value) gives what of it makes sense,
    // counts never below zero and no more images than a shift can tell apart.
    static StationTally fromJson(const QByteArray& json);
    static constexpr qsizetype maxImages = 1000;

    bool operator==(const StationTally&) const = default;
};
