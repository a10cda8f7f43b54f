#include "boards/BoardIdentity.h"

bool BoardIdentity::matches(const BoardIdentity& other) const
{
    if (port != other.port)
        return false;
    return serialNumber.isEmpty() || other.serialNumber.isEmpty() || serialNumber == other.serialNumber;
}

size_t qHash(const BoardIdentity& identity, size_t seed) noexcept
{
    return qHashMulti(seed, identity.port, identity.serialNumber);
}
