/*
 * Flattens the result of an ended upload and the data of its board into one record, taking the
 * port from the result and the USB ids, serial number and name from the board.
 */
#include "station/FinishedUpload.h"

#include "boards/UploadFailureReason.h"

#include <QFileInfo>

namespace FinishedUpload {

UploadRecord recordOf(const UploadResult& upload, const WatchedBoard& board, const QString& imagePath,
                      const QDateTime& endedAt)
{
    UploadRecord record;
    record.time = endedAt;
    record.imageFileName = upload.imageFileName;
    // An empty path stays empty, because absoluteFilePath() has no defined result for one; a
    // relative path is resolved against the working directory.
    record.imagePath = imagePath.isEmpty() ? QString() : QFileInfo(imagePath).absoluteFilePath();
    record.imageSize = upload.sizeBytes;
    record.imageSha256 = upload.sha256;
    record.flashedSerial = upload.flashedSerial;
    record.patchedSha256 = upload.patchedSha256;
    record.port = upload.port;
    record.vid = board.vid;
    record.pid = board.pid;
    record.serialNumber = board.identity.serialNumber;
    record.boardName = board.board.name;
    record.outcome = upload.outcome;
    record.exitCode = upload.exitCode;
    // Milliseconds become fractional seconds: 1500 is recorded as 1.5.
    record.durationSeconds = double(upload.durationMs) / 1000.0;
    // One line, so that a column of reasons can be read, sorted and counted; the whole output is the
    // transcript's.
    record.bootCheckPassed = upload.bootCheckPassed;
    record.bootCheckLine = upload.bootCheckLine.value_or(QString());
    // simplified() turns line breaks and runs of spaces into single spaces.
    if (upload.failed())
        record.failureReason = UploadFailureReason::wholeReason(upload.error).simplified();
    return record;
}

} // namespace FinishedUpload
