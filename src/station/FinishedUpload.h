#pragma once

#include "boards/UploadResult.h"
#include "boards/WatchedBoard.h"
#include "station/UploadRecord.h"

#include <QDateTime>

namespace FinishedUpload {

// The upload record's line for an upload of the image at `imagePath` that ended at `endedAt`, to `board`
// as it was listed when the upload began. The versions and the station's name are the recorder's to fill
// in.
UploadRecord recordOf(const UploadResult& upload, const WatchedBoard& board, const QString& imagePath,
                      const QDateTime& endedAt);

} // namespace FinishedUpload
