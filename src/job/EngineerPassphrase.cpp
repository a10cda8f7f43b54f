#include "job/EngineerPassphrase.h"

#include <QByteArray>
#include <sodium.h>

namespace EngineerPassphrase {

namespace {

bool sodiumReady()
{
    // Safe to call again and from any thread: it sets itself up once.
    return sodium_init() >= 0;
}

} // namespace

QString hash(const QString& passphrase)
{
    if (!sodiumReady())
        return QString();
    QByteArray secret = passphrase.toUtf8();
    char encoded[crypto_pwhash_STRBYTES] = {};
    // The interactive limits: an engineer waits for them at the keyboard; the salt is libsodium's own.
    const int failed =
        crypto_pwhash_str(encoded, secret.constData(), quint64(secret.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(secret.data(), size_t(secret.size()));
    return failed == 0 ? QString::fromLatin1(encoded) : QString();
}

bool matches(const QString& encodedHash, const QString& passphrase)
{
    if (!sodiumReady() || encodedHash.isEmpty() || encodedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray encoded = encodedHash.toLatin1();
    QByteArray secret = passphrase.toUtf8();
    const bool same =
        crypto_pwhash_str_verify(encoded.constData(), secret.constData(), quint64(secret.size())) == 0;
    sodium_memzero(secret.data(), size_t(secret.size()));
    return same;
}

} // namespace EngineerPassphrase
