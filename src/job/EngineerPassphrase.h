#pragma once

#include <QString>

// The engineer's passphrase of a job: kept only as a salted Argon2id hash (libsodium's encoded form,
// "$argon2id$v=19$m=...,t=...,p=...$salt$hash"), never as itself. Hashing costs about 64 MiB and tens of
// milliseconds on purpose; callers on the GUI thread run it in the background.
namespace EngineerPassphrase {

// The encoded hash of `passphrase` with a fresh salt; empty when libsodium cannot hash (out of memory).
QString hash(const QString& passphrase);
// Whether `passphrase` is the one `encodedHash` was made of; false for anything that is not such a hash.
bool matches(const QString& encodedHash, const QString& passphrase);

} // namespace EngineerPassphrase
