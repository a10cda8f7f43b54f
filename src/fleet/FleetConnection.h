#pragma once

#include <QList>
#include <QString>
#include <utility>
#include <variant>

class QSqlDatabase;

// Where the fleet store is, read from libpq's connection URI ("postgresql://station@db.line.local/
// production") or its keyword form ("host=db.line.local user=station dbname=production"). A password never
// travels in it: libpq finds one in its password file (~/.pgpass, or the file PGPASSFILE or the passfile
// keyword names) or a service file, so the station never stores, logs or shows one. Every value reaches
// libpq quoted, so no text in it can add a keyword of its own.
struct FleetConnection
{
    QString
        host; // a name, an address or a socket folder; several separated by commas; empty: libpq's default
    int port = -1;
    QString databaseName;
    QString userName;
    // The other libpq keywords, in the order given.
    QList<std::pair<QString, QString>> options;

    // The connection, or why it is refused, as a sentence for the operator.
    static std::variant<FleetConnection, QString> parse(const QString& text);

    // QSqlDatabase's connect options for QPSQL: "key='value';..." (QPSQL turns ';' into spaces).
    QString connectOptions() const;
    void applyTo(QSqlDatabase& database) const;
    // "station@db.line.local:5432/production", for the window's and the console's lines.
    QString describe() const;

    bool operator==(const FleetConnection&) const = default;
};
