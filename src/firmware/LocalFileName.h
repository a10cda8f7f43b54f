#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

// File names as the file system has them: bytes, mostly UTF-8 but not always. A name that is not valid
// UTF-8 is kept whole in a QString by carrying each byte of an invalid sequence as the lone surrogate
// U+DC00 + byte (never produced by decoding UTF-8), so it opens by its real bytes and is recorded as they
// are; it shows with a replacement character where those bytes stand. A valid name is the QString Qt
// itself makes of it.
namespace LocalFileName {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView name);
// The name as a person reads it: each byte carried whole shows as U+FFFD.
QString shown(QStringView name);

// What the file system says of `path`, found by its real bytes.
struct Status
{
    bool exists = false;
    bool isRegularFile = false;
    bool isDirectory = false;
    qint64 size = 0;
    QDateTime modified;
};
Status status(const QString& path);

// The file opened for reading by its real bytes, as a descriptor for QFile::open(int, ...); -1 when it
// cannot be opened, errno saying why.
int openForReading(const QString& path);

} // namespace LocalFileName
