/*
 * Maps a port to one lock file, named after the device it resolves to, and takes the lock on that
 * file.
 */
#include "boards/PortLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

bool isSharedFolder(const char* path)
{
    struct stat status
    {
    };
    // Needs the sticky bit and full access for others together: mode 1777 passes, 0777 and 0755 do
    // not.
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           (status.st_mode & (S_ISVTX | S_IRWXO)) == (S_ISVTX | S_IRWXO);
}

} // namespace

namespace PortLock {

QString systemFolder()
{
    for (const char* folder : {"/run/lock", "/var/lock"}) {
        if (isSharedFolder(folder))
            return QString::fromLatin1(folder);
    }
    return QStringLiteral("/tmp");
}

QString filePathFor(const QString& port, const QString& lockFolder)
{
    // The device itself: a by-id link and the tty it leads to are one board.
    const QFileInfo info(port);
    QString device = info.canonicalFilePath();
    // The canonical path is empty when nothing exists at the port, so the absolute form of the
    // given name is used.
    if (device.isEmpty())
        device = info.absoluteFilePath();
    // /dev/ttyACM0 gives ttyACM0 and twelve hex digits of its path's hash, which keep apart
    // devices whose readable parts are alike.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(device), QCryptographicHash::Sha256).toHex().left(12);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    const QString readable = QFileInfo(device).fileName().replace(unsafe, QStringLiteral("_")).left(64);
    return lockFolder + QStringLiteral("/vantrel-firmware-uploader-port-%1-%2.lock")
                            .arg(readable, QString::fromLatin1(digest));
}

FileLock take(const QString& port, const QString& lockFolder)
{
    return FileLock::take(filePathFor(port, lockFolder));
}

} // namespace PortLock
