#pragma once

#include "boards/UploadResult.h"
#include "boards/WatchedBoard.h"
#include "station/UploadRecord.h"

#include <QDateTime>

namespace FinishedUpload {

// The upload record's line for an upload that ended at `endedAt`, to `board` as it was listed when the
// upload began. The tool's version is the recorder's to fill in.
UploadRecord recordOf(const UploadResult& upload, const WatchedBoard& board, const QDateTime& endedAt);

} // namespace FinishedUpload
