/*
 * Makes board records under fresh random ids and hashes the fields that equality compares.
 */
#include "core/ArduinoBoard.h"

ArduinoBoard ArduinoBoard::make(const QString& port, const QString& name)
{
    return ArduinoBoard{QUuid::createUuid(), port, name};
}

size_t qHash(const ArduinoBoard& board, size_t seed) noexcept
{
    return qHashMulti(seed, board.id, board.port, board.name);
}
