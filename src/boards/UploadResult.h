#pragma once

#include "core/UploadOutcome.h"
#include "core/UploadProgress.h"
#include "firmware/ImagePatch.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

struct InspectedImage;

// What one upload asks for: which image goes onto which port.
struct UploadRequest
{
    QString imagePath;
    QString port;
    // The image as an earlier attempt of the same upload read it, so a retry flashes those bytes and not
    // whatever the file holds by then; null: the file is read now.
    std::shared_ptr<const InspectedImage> readImage;
    // Makes the copy to flash from the checked bytes (a board's own serial number written in); none:
    // the checked bytes are flashed as they are.
    ImagePatcher patch;
    // Lower-case hex; when set, an image whose bytes have another SHA-256 is refused (a production job's).
    QString requiredSha256;
};

// Everything known of one finished upload: how it ended and why, the image as it was flashed, and
// how far avrdude got. The upload record and the operator's alerts are made from it.
struct UploadResult
{
    UploadOutcome outcome = UploadOutcome::Failed;
    // Why it failed, as the operator is told: the tool's error output or a check's reason; for a time
    // out, which limit ran out ("arduino-cli printed nothing for 30 s").
    QString error;
    QString imageFileName;
    qint64 sizeBytes = 0;
    QString sha256;
    // The number written into this board's copy of the image, and that copy's SHA-256; empty when none.
    QString flashedSerial;
    QString patchedSha256;
    QString port;
    QDateTime startedAt;
    qint64 durationMs = 0;
    std::optional<int> exitCode;
    // The last phase and percent avrdude reported.
    UploadProgress progress;
    // It failed because the image's check refused it: the image's fault, not the board's.
    bool imageRefused = false;
    // The boot check after the flash: passed or not; none when no check ran to its end.
    std::optional<bool> bootCheckPassed;
    // The line the board printed that passed it; none otherwise.
    std::optional<QString> bootCheckLine;

    bool failed() const { return outcome == UploadOutcome::Failed || outcome == UploadOutcome::TimedOut; }
};

Q_DECLARE_METATYPE(UploadResult)
