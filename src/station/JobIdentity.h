#pragma once

#include <QString>

// Which production job the station runs by: what its record lines name, and the image it may flash. The
// image's SHA-256 is the job's word on which bytes go onto a board; nothing else is flashed under it.
struct JobIdentity
{
    QString name;
    // SHA-256 of the job file's bytes as read, lower-case hex.
    QString fileSha256;
    // The image's full path, and the SHA-256 its bytes must have (lower-case hex).
    QString imagePath;
    QString imageSha256;

    friend bool operator==(const JobIdentity&, const JobIdentity&) = default;
};
