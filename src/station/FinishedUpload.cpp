#include "station/FinishedUpload.h"

namespace FinishedUpload {

UploadRecord recordOf(const UploadResult& upload, const WatchedBoard& board,
                      const QDateTime& endedAt)
{
    UploadRecord record;
    record.time = endedAt;
    record.imageFileName = upload.imageFileName;
    record.imageSize = upload.sizeBytes;
    record.imageSha256 = upload.sha256;
    record.port = upload.port;
    record.vid = board.vid;
    record.pid = board.pid;
    record.serialNumber = board.identity.serialNumber;
    record.boardName = board.board.name;
    record.outcome = upload.outcome;
    record.exitCode = upload.exitCode;
    record.durationSeconds = double(upload.durationMs) / 1000.0;
    return record;
}

} // namespace FinishedUpload
