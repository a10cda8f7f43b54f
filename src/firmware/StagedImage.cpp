/*
 * Puts an image's bytes into a temporary folder under a name ending in .hex, and clears away such
 * folders once their maker has ended. of() writes processIdentity() into an owner file in the
 * folder, and removeLeftovers() compares that text with the identity the same pid has now. Both
 * rely on the same prefix, owner file name and identity format, so they have to change together.
 */
#include "firmware/StagedImage.h"

#include "firmware/LocalFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

constexpr QLatin1StringView ownerFileName(".owner");
constexpr QLatin1StringView folderPrefix("vantrel-upload-");

} // namespace

QByteArray StagedImage::processIdentity(qint64 pid)
{
    // Field 22 of /proc/<pid>/stat is when the process started; the name (field 2) may hold blanks.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray::number(pid);
    const QByteArray line = stat.readAll();
    // Cutting after the last ')' drops fields 1 and 2, so index 0 is field 3 and field 22 stands
    // at index 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 19 ? QByteArray::number(pid) + ' ' + fields[19] : QByteArray::number(pid);
}

int StagedImage::removeLeftovers(const QString& tempFolder)
{
    int removed = 0;
    const QFileInfoList folders =
        QDir(tempFolder)
            .entryInfoList({folderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != ::getuid())
            continue;
        QFile owner(folder.filePath() + u'/' + ownerFileName);
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const QByteArray identity = owner.read(64).trimmed();
        const qint64 pid = identity.split(' ').value(0).toLongLong();
        // An ended process gives the bare pid and a reused pid another start time, so neither
        // equals a recorded "4711 98765" and the folder goes. An empty owner file gives pid 0 and
        // is skipped.
        if (pid <= 0 || processIdentity(pid) == identity)
            continue;
        owner.close();
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

StagedImage StagedImage::of(const QByteArray& bytes, const QString& imageFileName)
{
    StagedImage staged;
    auto folder =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + u'/' + folderPrefix + QStringLiteral("XXXXXX"));
    if (!folder->isValid()) {
        staged.error =
            QCoreApplication::translate("StagedImage", "Cannot make a temporary folder for the image: %1")
                .arg(folder->errorString());
        return staged;
    }
    // Who made it, so that a folder left by a program that was killed can be told from one in use.
    QFile owner(folder->filePath(ownerFileName));
    if (owner.open(QIODevice::WriteOnly))
        owner.write(processIdentity(QCoreApplication::applicationPid()) + '\n');
    owner.close();
    const QString copyPath = folder->filePath(
        LocalFileName::shown(QFileInfo(imageFileName).completeBaseName()) + QStringLiteral(".hex"));
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        staged.error = QCoreApplication::translate("StagedImage", "Cannot write a copy of the image: %1")
                           .arg(copy.errorString());
        // The local pointer is still the sole holder here, so returning removes the folder and a
        // partly written copy with it.
        return staged;
    }
    staged.folder = std::move(folder);
    staged.path = copyPath;
    return staged;
}
