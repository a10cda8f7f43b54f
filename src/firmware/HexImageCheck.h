#pragma once

#include <QByteArrayView>
#include <QString>

// What an image's bytes say before anything is flashed: whether it may go to the board at all, what
// to know before it does, and how to tell it apart from other images (size and digest).
struct HexImageReport
{
    // Why the image is not uploaded ("line 17: checksum mismatch"); empty when it may be.
    QString refusal;
    // Worth knowing, but no reason to refuse (three '!' in a row); may accompany a refusal.
    QString warning;
    qint64 sizeBytes = 0;
    // SHA-256 of the file's bytes, lower-case hex.
    QString sha256;

    bool isAccepted() const { return refusal.isEmpty(); }
    // The digest's first 12 hex digits, enough to tell images apart at a glance.
    QString shortSha256() const { return sha256.left(12); }

    friend bool operator==(const HexImageReport&, const HexImageReport&) = default;
};

// Checks an image as the Intel HEX a Mega 2560 takes. Pure, so it runs on any thread.
namespace HexImageCheck {

// Where the Mega 2560's bootloader begins (253,952 bytes of flash lie below it).
inline constexpr quint32 bootloaderStart = 0x3E000;

// Every record well formed with a correct checksum, types 00 to 05 only, an end-of-file record, some
// data, and no data byte at or above the bootloader. CRLF line ends and blank lines are accepted.
HexImageReport check(QByteArrayView bytes);

} // namespace HexImageCheck
