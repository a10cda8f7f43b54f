#include "boards/BoardIdentity.h"

bool BoardIdentity::matches(const BoardIdentity& other) const
{
    if (!serialNumber.isEmpty() && !other.serialNumber.isEmpty() && serialNumber != other.serialNumber)
        return false;
    // A serial number alone does not make two boards one: clones often share theirs. Where it agrees
    // (or is unknown), the place decides: the slot where both know it, else the port.
    if (!slot.isEmpty() && !other.slot.isEmpty())
        return slot == other.slot;
    return port == other.port;
}

size_t qHash(const BoardIdentity& identity, size_t seed) noexcept
{
    // Agrees with operator==, not with matches(): two identities that match may hash differently.
    return qHashMulti(seed, identity.port, identity.serialNumber, identity.slot);
}
