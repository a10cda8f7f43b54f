#pragma once

#include "serial/SerialNumberScheme.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <variant>

// Writes a board's number into a copy of an image that HexImageCheck accepted. The number's bytes must
// fall on flash the image leaves empty, or exactly on the placeholder the scheme names; the copy is the
// image's data with those bytes set, written anew as Intel HEX (16 data bytes a record, extended linear
// addresses). Pure, so it runs on any thread.
namespace SerialPatch {

struct Patched
{
    QByteArray hex;
    // SHA-256 of `hex`, lower-case.
    QString sha256;
};

// Why `scheme` cannot be written into `hex`, naming the address; nothing when it can.
std::optional<QString> refusal(QByteArrayView hex, const SerialNumberScheme& scheme);
// The patched copy, or why there is none.
std::variant<Patched, QString> apply(QByteArrayView hex, const SerialNumberScheme& scheme, quint64 number);

} // namespace SerialPatch
