#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private copy of a firmware image, made before an upload. arduino-cli does not upload the
// file it is given: it rebuilds the path as <folder>/<name without its last extension>.hex, so
// an image named FW.HEX would not be found on a case-sensitive file system. The copy carries the
// name the tool looks for, and its bytes are the ones read now, whatever happens to the file
// meanwhile. The folder goes when the last holder lets go of it; the firmware folder itself is
// never written.
struct StagedImage
{
    std::shared_ptr<QTemporaryDir> folder;
    // The copy, to pass to `upload -i`; empty when staging failed.
    QString path;
    // Why the copy could not be made.
    QString error;

    // Writes `bytes` (the image as read and checked) under the name arduino-cli will look for:
    // run it off the GUI thread.
    static StagedImage of(const QByteArray& bytes, const QString& imageFileName);

    // Removes the staging folders in `tempFolder` that a program which has ended without removing them
    // (killed, crashed) left behind; a folder whose owner still runs, or whose owner is not known, is
    // left alone. Returns how many were removed. Run it off the GUI thread.
    static int removeLeftovers(const QString& tempFolder);
    // "pid start-time": which process this is, even after its pid is given to another one.
    static QByteArray processIdentity(qint64 pid);
};
