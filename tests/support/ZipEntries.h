#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtEndian>
#include <zlib.h>

// The files inside a zip archive (a spreadsheet file is one), by name, read from its central directory:
// stored and deflated entries, which is all a spreadsheet writer makes. Empty when it is not a zip.
inline QHash<QString, QByteArray> zipEntries(const QByteArray& zip)
{
    const auto at16 = [&zip](qsizetype offset) {
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(zip.constData() + offset));
    };
    const auto at32 = [&zip](qsizetype offset) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(zip.constData() + offset));
    };
    QHash<QString, QByteArray> entries;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return entries;
    qsizetype entry = at32(end + 16);
    for (int index = 0; index < at16(end + 10); ++index) {
        if (entry + 46 > zip.size() || at32(entry) != 0x02014b50)
            return {};
        const quint16 method = at16(entry + 10);
        const quint32 packedSize = at32(entry + 20);
        const quint32 size = at32(entry + 24);
        const quint16 nameLength = at16(entry + 28);
        const QString name = QString::fromUtf8(zip.mid(entry + 46, nameLength));
        const qsizetype local = at32(entry + 42);
        const qsizetype data = local + 30 + at16(local + 26) + at16(local + 28);
        const QByteArray packed = zip.mid(data, packedSize);
        if (method == 0) {
            entries.insert(name, packed);
        } else if (method == 8) {
            QByteArray unpacked(qsizetype(size), Qt::Uninitialized);
            z_stream stream{};
            // Raw deflate: a zip entry has no zlib header.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
                return {};
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
            stream.avail_in = uInt(packed.size());
            stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
            stream.avail_out = uInt(unpacked.size());
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            if (result != Z_STREAM_END)
                return {};
            entries.insert(name, unpacked);
        }
        entry += 46 + nameLength + at16(entry + 30) + at16(entry + 32);
    }
    return entries;
}
