/*
 * Hashes a file by letting QCryptographicHash read from the open device, so its contents are never
 * held whole in memory.
 */
#include "toolchain/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

std::optional<QString> sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}
