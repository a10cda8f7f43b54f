/*
 * Compares two boards by the best evidence both sides have, and hashes identities by all their
 * fields.
 */
#include "boards/BoardIdentity.h"

bool BoardIdentity::matches(const BoardIdentity& other) const
{
    if (!serialNumber.isEmpty() && !other.serialNumber.isEmpty())
        return port == other.port && serialNumber == other.serialNumber;
    if (!slot.isEmpty() && !other.slot.isEmpty())
        return slot == other.slot;
    return port == other.port;
}

size_t qHash(const BoardIdentity& identity, size_t seed) noexcept
{
    // Agrees with operator==, not with matches(): two identities that match may hash differently.
    return qHashMulti(seed, identity.port, identity.serialNumber, identity.slot);
}
