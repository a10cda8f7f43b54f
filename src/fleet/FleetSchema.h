#pragma once

#include <QString>
#include <optional>

class QSqlDatabase;

// The fleet store's tables, made on a station's first connection to a new database (a role that may
// create tables is all it needs): uploads, one row per record line, and fleet_schema, the version of
// these tables. A store whose tables are newer than this program knows is refused, never written to.
namespace FleetSchema {

constexpr int version = 1;

struct Problem
{
    QString sentence;
    // The store's tables cannot be used by this program (newer, or not its own): trying again will not help.
    bool refused = false;
};

// Makes or checks the tables on an open connection; nothing when they are ready.
std::optional<Problem> prepare(QSqlDatabase& database);

// Inserts the rows of a JSON array bound as its one parameter, each
// {"id": uuid, "station": text, "sequence": number, "line": the record line, "row": its column values},
// leaving out any whose id is there already.
QString insertStatement();

} // namespace FleetSchema
