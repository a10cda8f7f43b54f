/*
 * Builds the record of an ended upload by copying the image, port and exit code from the result
 * and the board's identifiers and name from its listing. The record is returned by value and
 * nothing is written here.
 */
#include "station/FinishedUpload.h"

namespace FinishedUpload {

UploadRecord::Outcome outcomeOf(UploadOutcome outcome)
{
    switch (outcome) {
    case UploadOutcome::Done:
        return UploadRecord::Outcome::Done;
    case UploadOutcome::Cancelled:
        return UploadRecord::Outcome::Cancelled;
    case UploadOutcome::TimedOut:
        return UploadRecord::Outcome::TimedOut;
    case UploadOutcome::Failed:
        // Failed shares the return below, so a value outside the enumeration would be recorded as
        // a failure, not as done.
        break;
    }
    return UploadRecord::Outcome::Failed;
}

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
    record.outcome = outcomeOf(upload.outcome);
    record.exitCode = upload.exitCode;
    // Converted before dividing, to keep the fraction: 12340 ms gives 12.34, not 12.
    record.durationSeconds = double(upload.durationMs) / 1000.0;
    return record;
}

} // namespace FinishedUpload
