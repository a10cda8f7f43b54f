/*
 * Feeds texts to the fleet store's settings code and compares the results with fixed sentences,
 * without any server. FleetConnection::parse() returns either a connection or the sentence that
 * refuses it, and FleetStoreSettings::fromJobSection() does the same for a job's JSON, passing on
 * the parser's sentence with the field's name in front. The last pair of methods checks the status
 * line made from a FleetSendState. Each _data() method fills the table for the test of the same
 * name, so their column names must match.
 */
#include "fleet/FleetConnection.h"
#include "fleet/FleetStore.h"
#include "fleet/FleetStoreSettings.h"

#include <QJsonDocument>
#include <QTest>

// How a station is told where its fleet store is: libpq's two forms, read into the parts QPSQL takes, and
// a password refused wherever it hides.
class FleetSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        // -1 stands for no single port to pass on: none was given, or several were.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("options");
        // A timeout of 10 seconds is added when the text names none, so no connection attempt
        // waits without a limit.
        QTest::newRow("URI") << "postgresql://station@db.line.local/production"
                             << "db.line.local" << -1 << "production"
                             << "station"
                             << "connect_timeout=10";
        QTest::newRow("URI with port and parameters")
            << "postgres://station@db:6543/production?sslmode=require&application_name=line%202"
            << "db" << 6543 << "production"
            << "station"
            << "sslmode='require';application_name='line 2';connect_timeout=10";
        // With nothing between the slashes, the host comes from the query, where %2F decodes to
        // '/'. The text's own connect_timeout=3 replaces the added one.
        QTest::newRow("URI with a socket folder and a password file")
            << "postgresql:///production?host=%2Frun%2Fpg&passfile=/home/op/.pgpass&connect_timeout=3"
            << "/run/pg" << -1 << "production"
            << ""
            << "passfile='/home/op/.pgpass';connect_timeout='3'";
        // Two ports do not fit the one integer field, so they travel in the options as
        // port='5433,5434' and the field stays -1. The hosts are joined by a comma, and the IPv6
        // address loses its brackets.
        QTest::newRow("URI, IPv6 and two hosts") << "postgresql://u@[::1]:5433,db2:5434/p"
                                                 << "::1,db2" << -1 << "p"
                                                 << "u"
                                                 << "port='5433,5434';connect_timeout=10";
        // host, port, dbname and user move to their fields; service has none, so it stays an
        // option.
        QTest::newRow("keywords")
            << "host=db.line.local port=5432 dbname=production user=station service=line"
            << "db.line.local" << 5432 << "production"
            << "station"
            << "service='line';connect_timeout=10";
        // Quoting keeps a value one value: its spaces and quotes cannot start a keyword of their own.
        QTest::newRow("keywords, quoted values")
            << "dbname='my db' user=o\\'brien application_name='a \\' sslmode=disable'"
            << "" << -1 << "my db"
            << "o'brien"
            << "application_name='a \\' sslmode=disable';connect_timeout=10";
    }

    void connectionsRead()
    {
        QFETCH(QString, text);
        const auto parsed = FleetConnection::parse(text);
        // The result holds one of two types, so get_if is used to build the message: it yields
        // null instead of throwing when there is no sentence.
        QVERIFY2(std::holds_alternative<FleetConnection>(parsed),
                 qPrintable(std::get_if<QString>(&parsed) ? *std::get_if<QString>(&parsed) : QString()));
        const FleetConnection connection = std::get<FleetConnection>(parsed);
        QTEST(connection.host, "host");
        QTEST(connection.port, "port");
        QTEST(connection.databaseName, "database");
        QTEST(connection.userName, "user");
        QTEST(connection.connectOptions(), "options");
    }

    void connectionsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        const QString password = QStringLiteral(
            "The fleet store's connection holds a password. A password belongs in PostgreSQL's password "
            "file (~/.pgpass, or the file PGPASSFILE names) or in a service file, never in the connection: "
            "take it out of the connection and put it there.");
        QTest::newRow("URI user:password@") << "postgresql://station:s3cret@db/production" << password;
        // The colon alone is enough for a refusal, even with nothing after it.
        QTest::newRow("URI empty password") << "postgresql://station:@db/production" << password;
        QTest::newRow("URI ?password=") << "postgresql://station@db/production?password=s3cret" << password;
        // %77 is 'w', so this key reads "password" once decoded; comparing the raw text would miss
        // it.
        QTest::newRow("URI encoded key") << "postgresql://station@db/p?pass%77ord=s3cret" << password;
        QTest::newRow("keyword password=") << "host=db user=station password=s3cret" << password;
        // libpq allows blanks around '=' and quotes round a value, so the keyword must be
        // recognised in this spelling too.
        QTest::newRow("keyword quoted password") << "host=db password = 'a b'" << password;
        // The passphrase of a client key is a secret as well and gets the same sentence, although
        // the keyword is a different one.
        QTest::newRow("key passphrase") << "host=db sslpassword=x" << password;
        QTest::newRow("unknown keyword")
            << "host=db colour=blue"
            << "The fleet store's connection names \"colour\", which is not a PostgreSQL connection keyword.";
        QTest::newRow("another scheme")
            << "mysql://db/x"
            << "The fleet store's connection must start with postgresql:// or be keyword=value pairs.";
        // Two blanks, not an empty text: blanks alone count as empty.
        QTest::newRow("empty") << "  "
                               << "The fleet store's connection is empty.";
        QTest::newRow("not a port")
            << "postgresql://db:http/x"
            << "The fleet store's connection gives the port \"http\", which is not a port number.";
        // Qt separates connection options with semicolons, so a value holding one would be cut in
        // two and its rest read as another option.
        QTest::newRow("a semicolon")
            << "host=db application_name='a;b'"
            << "The fleet store's connection gives application_name a value with \";\", "
               "which cannot be passed on.";
        QTest::newRow("unclosed quote")
            << "host='db"
            << "The fleet store's connection gives host a quoted value without its closing quote.";
    }

    void connectionsRefused()
    {
        QFETCH(QString, text);
        const auto parsed = FleetConnection::parse(text);
        QVERIFY(std::holds_alternative<QString>(parsed));
        QTEST(std::get<QString>(parsed), "sentence");
        // Whatever is refused, the secret is never repeated back.
        QVERIFY(!std::get<QString>(parsed).contains(u"s3cret"));
    }

    void jobSection_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("refusal"); // empty: read, and written back the same
        QTest::newRow("both fields") << QByteArray("{\"connection\":\"postgresql://station@db.line.local/"
                                                   "production\",\"station\":\"line-2-a\"}")
                                     << QString();
        // With no station given, none may appear when the section is written back: the test
        // compares whole objects, and an added empty field would make them differ.
        QTest::newRow("connection only") << QByteArray("{\"connection\":\"host=db dbname=p\"}") << QString();
        QTest::newRow("no connection")
            << QByteArray("{\"station\":\"a\"}") << "fleetStore.connection is missing or not a text.";
        QTest::newRow("connection a number")
            << QByteArray("{\"connection\":5}") << "fleetStore.connection is missing or not a text.";
        // The sentence names the field but leaves out its value, which here could be a password.
        QTest::newRow("unknown field")
            << QByteArray("{\"connection\":\"host=db\",\"password\":\"x\"}")
            << "fleetStore.password is not a field of fleetStore (it has connection and station).";
        QTest::newRow("password in the connection")
            << QByteArray("{\"connection\":\"postgresql://a:b@db/p\"}")
            << "fleetStore.connection: The fleet store's connection holds a password. A password belongs in "
               "PostgreSQL's password file (~/.pgpass, or the file PGPASSFILE names) or in a service file, "
               "never in the connection: take it out of the connection and put it there.";
        // A station of the wrong type is refused; it is not treated like a station left out.
        QTest::newRow("station not a text") << QByteArray("{\"connection\":\"host=db\",\"station\":1}")
                                            << "fleetStore.station is not a text.";
        // 65 letters, one more than the longest name accepted.
        QTest::newRow("station too long")
            << QByteArray("{\"connection\":\"host=db\",\"station\":\"") + QByteArray(65, 'a') + "\"}"
            << "fleetStore.station is longer than 64 characters.";
        // The doubled backslash leaves \n for the JSON parser, which turns it into a real line
        // break inside the name.
        QTest::newRow("station with a line break")
            << QByteArray("{\"connection\":\"host=db\",\"station\":\"a\\nb\"}")
            << "fleetStore.station holds a control character.";
    }

    void jobSection()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        const QJsonObject section = QJsonDocument::fromJson(json).object();
        const auto read = FleetStoreSettings::fromJobSection(section);
        // A refused row ends here, as there are no settings to write back; an accepted one must
        // give the same section again.
        if (!refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(read));
            QCOMPARE(std::get<QString>(read), refusal);
            return;
        }
        QVERIFY(std::holds_alternative<FleetStoreSettings>(read));
        QCOMPARE(std::get<FleetStoreSettings>(read).toJobSection(), section);
    }

    void statusLines_data()
    {
        // The enum travels through the table as an int, which needs no registered meta type, and
        // is turned back when the row is run.
        QTest::addColumn<int>("problem");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("waiting");
        QTest::addColumn<QString>("line");
        QTest::newRow("all sent") << int(FleetSendState::Problem::None) << qint64(1204) << qint64(0)
                                  << "Fleet store: all 1,204 records sent";
        QTest::newRow("sending") << int(FleetSendState::Problem::None) << qint64(3) << qint64(40)
                                 << "Fleet store: 40 records waiting, sending";
        QTest::newRow("unreachable") << int(FleetSendState::Problem::Unreachable) << qint64(3) << qint64(12)
                                     << "Fleet store: 12 records waiting, server unreachable since 14:03: "
                                        "connection refused";
        // One record takes the singular, and the verb follows the problem: refused here,
        // unreachable above.
        QTest::newRow("refused, one waiting")
            << int(FleetSendState::Problem::Refused) << qint64(0) << qint64(1)
            << "Fleet store: 1 record waiting, refused by the server since 14:03: connection refused";
        // With nothing waiting the problem is still named, so the line does not claim that all is
        // sent while the server is away.
        QTest::newRow("unreachable, nothing waiting")
            << int(FleetSendState::Problem::Unreachable) << qint64(5) << qint64(0)
            << "Fleet store: nothing waiting, server unreachable since 14:03: connection refused";
    }

    void statusLines()
    {
        QFETCH(int, problem);
        FleetSendState state;
        state.problem = FleetSendState::Problem(problem);
        QFETCH(qint64, sent);
        QFETCH(qint64, waiting);
        state.sent = sent;
        state.waiting = waiting;
        // A fixed moment makes the line predictable. 14:03:12 shows as 14:03: the seconds are
        // dropped, and the 24-hour form stays even under the US locale.
        state.since = QDateTime(QDate(2027, 1, 3), QTime(14, 3, 12));
        state.reason =
            state.problem == FleetSendState::Problem::None ? QString() : QStringLiteral("connection refused");
        QTEST(FleetStore::statusLine(state, QLocale(QLocale::English, QLocale::UnitedStates)), "line");
    }
};

QTEST_GUILESS_MAIN(FleetSettingsTest)
#include "tst_FleetSettings.moc"
