#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A board's own copy of a checked image, made just before it is staged: the bytes to flash instead of
// the image's, and what to tell of them.
struct ImagePatch
{
    QByteArray bytes;
    // SHA-256 of `bytes`, lower-case hex.
    QString sha256;
    // The console's line before the tool runs ("Serial number VT-00000042 goes to 0x3D000.").
    QString announcement;
    // The number written in, as text.
    QString serialText;
    // Why nothing may be flashed (no number is left, the image has data where the number goes).
    QString refusal;
};

// Makes the copy from the checked image's bytes; runs on a worker, before the image is staged.
using ImagePatcher = std::function<ImagePatch(const QByteArray& checkedBytes)>;
