/*
 * Sets up the store's tables or checks them, and builds the SQL that fills them. prepare() does
 * its work in one transaction under a lock shared by the stations: it creates everything in a new
 * store, and in an existing one checks the version and adds missing record columns.
 * createUploads(), prepare() and insertStatement() all take the record's columns from
 * fleetRecordColumns(), which keeps table and insert in step. prepare() has to succeed before the
 * insert is used, since the insert names every one of those columns.
 */
#include "fleet/FleetSchema.h"

#include "fleet/FleetColumns.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FleetSchema", text);
}

// Any number the stations agree on: the first connections of several stations to a new store make the
// tables one after the other.
constexpr qint64 schemaLockKey = 0x56616e7472656c; // "Vantrel"

// Prefers the database's own text and falls back on Qt's full error text when that is empty.
QString failure(const QString& what, const QSqlError& error)
{
    const QString told = error.databaseText().simplified();
    return tr("The fleet store could not %1: %2")
        .arg(what, told.isEmpty() ? error.text().simplified() : told);
}

// Returns nothing on success, so callers can test the result and pass the sentence straight on.
std::optional<QString> run(QSqlQuery& query, const QString& statement, const QString& what)
{
    if (query.exec(statement))
        return std::nullopt;
    return failure(what, query.lastError());
}

// The fixed columns come first, then one for each record field. The list must hold a column named
// time, because prepare() puts an index on it.
QString createUploads()
{
    QStringList columns{
        QStringLiteral("id uuid PRIMARY KEY"),
        QStringLiteral("station text NOT NULL"),
        QStringLiteral("sequence bigint NOT NULL"),
        QStringLiteral("received_at timestamptz NOT NULL DEFAULT now()"),
        QStringLiteral("line jsonb NOT NULL"),
    };
    for (const FleetColumn& column : fleetRecordColumns())
        columns.append(QString::fromLatin1(column.name) + u' ' + column.sqlType());
    return QStringLiteral("CREATE TABLE uploads (%1)").arg(columns.join(QStringLiteral(", ")));
}

} // namespace

namespace FleetSchema {

std::optional<Problem> prepare(QSqlDatabase& database)
{
    if (!database.transaction())
        return Problem{failure(tr("begin a transaction"), database.lastError())};
    QSqlQuery query(database);
    // Callers build the sentence before this runs, so the error is read before the rollback can
    // replace it.
    const auto fail = [&database](const QString& sentence, bool refused = false) {
        database.rollback();
        return std::optional(Problem{sentence, refused});
    };
    // The lock belongs to the transaction, so commit and rollback both release it. Taken before
    // the tables are looked for, it makes a second station wait and then find them ready instead
    // of creating them again.
    if (const auto error = run(query, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(schemaLockKey),
                               tr("wait for another station setting up its tables")))
        return fail(*error);
    // to_regclass gives null for a missing table, where selecting from it would fail and abort the
    // transaction.
    if (const auto error = run(query, QStringLiteral("SELECT to_regclass('fleet_schema') IS NOT NULL"),
                               tr("look for its tables")))
        return fail(*error);
    query.next();
    if (!query.value(0).toBool()) {
        // PostgreSQL rolls back table creation too, so a failure halfway leaves none of these
        // behind and the next try starts from nothing.
        for (const QString& statement :
             {QStringLiteral("CREATE TABLE fleet_schema (version integer NOT NULL)"),
              QStringLiteral("INSERT INTO fleet_schema (version) VALUES (%1)").arg(version), createUploads(),
              QStringLiteral("CREATE INDEX uploads_station_sequence ON uploads (station, sequence)"),
              QStringLiteral("CREATE INDEX uploads_time ON uploads (time)")}) {
            if (const auto error = run(query, statement, tr("create its tables")))
                return fail(*error);
        }
        if (!database.commit())
            return fail(failure(tr("create its tables"), database.lastError()));
        // New tables already have every column, so the checks below are not needed.
        return std::nullopt;
    }
    if (const auto error = run(query, QStringLiteral("SELECT max(version) FROM fleet_schema"),
                               tr("read the version of its tables")))
        return fail(*error);
    query.next();
    // max() over an empty table is null, which toInt() turns into 0, so the check for less than 1
    // catches it. With version 1, a found 2 is refused and a found 1 goes on.
    const int found = query.value(0).toInt();
    if (found > version)
        return fail(tr("The fleet store's tables are of version %1, newer than this program knows (%2): this "
                       "station sends nothing to it until Vantrel Firmware Uploader is updated.")
                        .arg(found)
                        .arg(version),
                    true);
    if (found < 1)
        return fail(tr("The fleet store's fleet_schema table gives no version: the database is not a fleet "
                       "store of this program."),
                    true);
    // A field the record gained since the table was made: its column is added here, once.
    if (const auto error = run(query,
                               QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                              "table_schema = current_schema() AND table_name = 'uploads'"),
                               tr("read its columns")))
        return fail(*error);
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    if (present.isEmpty())
        return fail(tr("The fleet store has no uploads table beside its fleet_schema table: the database is "
                       "not a fleet store of this program."),
                    true);
    // Adding a column leaves the stored version as it is. Columns in the table that this program
    // does not know are left alone.
    for (const FleetColumn& column : fleetRecordColumns()) {
        const QString name = QString::fromLatin1(column.name);
        if (present.contains(name))
            continue;
        if (const auto error =
                run(query, QStringLiteral("ALTER TABLE uploads ADD COLUMN %1 %2").arg(name, column.sqlType()),
                    tr("add the column %1").arg(name)))
            return fail(*error);
    }
    if (!database.commit())
        return fail(failure(tr("check its tables"), database.lastError()));
    return std::nullopt;
}

// Names and values are built side by side and must stay in the same order. received_at is left out
// so that the server fills in its own time.
QString insertStatement()
{
    QStringList names{QStringLiteral("id"), QStringLiteral("station"), QStringLiteral("sequence"),
                      QStringLiteral("line")};
    // ->> takes a field as text, ready for the cast, while -> keeps the line as JSON for its jsonb
    // column.
    QStringList values{QStringLiteral("(e->>'id')::uuid"), QStringLiteral("e->>'station'"),
                       QStringLiteral("(e->>'sequence')::bigint"), QStringLiteral("e->'line'")};
    for (const FleetColumn& column : fleetRecordColumns()) {
        const QString name = QString::fromLatin1(column.name);
        names.append(name);
        // A column named image of type text would become (e->'row'->>'image')::text; a key missing
        // from the row gives null.
        values.append(QStringLiteral("(e->'row'->>'%1')::%2").arg(name, column.sqlType()));
    }
    // The ordinality keeps the rows in the order of the array. An id that is already stored is
    // passed over without failing the rest of the batch, which makes sending a batch again
    // harmless.
    return QStringLiteral("INSERT INTO uploads (%1) SELECT %2 FROM jsonb_array_elements(?::jsonb) "
                          "WITH ORDINALITY AS r(e, n) ORDER BY n ON CONFLICT (id) DO NOTHING")
        .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

} // namespace FleetSchema
