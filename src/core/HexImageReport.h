#pragma once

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
