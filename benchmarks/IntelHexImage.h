#pragma once

#include <QByteArray>
#include <functional>

// Large Intel HEX images for the figure-printing programs, written as avr-objcopy writes them.
namespace IntelHexImage {

// One record with its checksum, ending in a line feed.
inline QByteArray record(quint8 type, quint16 address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(address >> 8)).append(char(address & 0xff)).append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    bytes.append(char(quint8(-sum)));
    return ':' + bytes.toHex().toUpper() + '\n';
}

// Data from 0 up to `end`, 16 bytes a record (`dataAt` gives each record's bytes), with an extended
// linear address record at every 64 KiB and the end-of-file record.
inline QByteArray upTo(quint32 end, const std::function<QByteArray(quint32 address)>& dataAt)
{
    QByteArray image;
    for (quint32 address = 0; address < end; address += 16) {
        if (address % 0x10000 == 0 && address > 0)
            image += record(0x02, 0,
                            QByteArray::fromHex(QByteArray::number(address >> 4, 16).rightJustified(4, '0')));
        image += record(0x00, quint16(address & 0xffff), dataAt(address));
    }
    return image + record(0x01, 0, {});
}

} // namespace IntelHexImage
