/*
 * Makes and drops PostgreSQL databases for tests over short administrator connections, and runs
 * private clusters through a script. Single statements pass through the free function run(), which
 * gives an empty string on success and the error's text otherwise; rows() opens its own connection
 * because it needs the result. create() finds the shared cluster in the environment and hands over
 * to createOn(), whose object drops its database when destroyed. A private cluster's host and port
 * go to createOn() directly, and that cluster must still be running when the database is dropped.
 */
#include "TestDatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

namespace {

// One connection per call, closed at once: tests on any thread may use it.
class AdminConnection
{
public:
    AdminConnection(const QString& host, int port, const QString& database)
        : m_name(QStringLiteral("test-admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Qt keeps connections in a registry by name, so the random name keeps simultaneous ones
        // apart. This local handle is gone when the constructor ends, which removeDatabase()
        // relies on later. A failed open() is not reported here: run() asks isOpen() and reads the
        // error.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        connection.setHostName(host);
        connection.setPort(port);
        connection.setDatabaseName(database);
        connection.setUserName(TestDatabase::adminUser());
        connection.open();
    }
    ~AdminConnection()
    {
        // The temporary handle ends with this statement, so none is left when the name is removed;
        // Qt warns about a connection still in use otherwise.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // With false, Qt does not try to open a closed connection again, so a failed open stays
    // visible to the caller.
    QSqlDatabase get() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

QString run(const QString& host, int port, const QString& database, const QString& statement)
{
    const AdminConnection admin(host, port, database);
    if (!admin.get().isOpen())
        return admin.get().lastError().text();
    // Declared after the connection, the query is destroyed before it, as removing the connection
    // requires.
    QSqlQuery query(admin.get());
    return query.exec(statement) ? QString() : query.lastError().text();
}

} // namespace

QString TestDatabase::adminUser()
{
    const QString user = qEnvironmentVariable("VANTREL_TEST_PG_ADMIN");
    return user.isEmpty() ? QStringLiteral("vantrel_admin") : user;
}

std::unique_ptr<TestDatabase> TestDatabase::create(QString* why)
{
    const QString host = qEnvironmentVariable("VANTREL_TEST_PG_HOST");
    if (host.isEmpty()) {
        *why = QStringLiteral("No PostgreSQL test cluster: VANTREL_TEST_PG_HOST is not set. Run the tests "
                              "with scripts/test.sh, which starts one.");
        return nullptr;
    }
    return createOn(host, qEnvironmentVariableIntValue("VANTREL_TEST_PG_PORT"), why);
}

std::unique_ptr<TestDatabase> TestDatabase::createOn(const QString& host, int port, QString* why)
{
    // Id128 gives 32 hex digits without hyphens, so the name has 34 characters, needs no quoting
    // in SQL and stays under PostgreSQL's limit of 63 bytes.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString error =
        run(host, port, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
    if (!error.isEmpty()) {
        *why = QStringLiteral("Could not make a test database in the PostgreSQL cluster at %1: %2")
                   .arg(host, error);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. The object exists only once
    // the database does, so a failed CREATE leads to no DROP.
    return std::unique_ptr<TestDatabase>(new TestDatabase(host, port, name));
}

TestDatabase::TestDatabase(const QString& host, int port, const QString& name)
    : m_host(host)
    , m_port(port)
    , m_name(name)
{}

TestDatabase::~TestDatabase()
{
    // The statement runs from the "postgres" database because a session cannot drop the one it is
    // connected to. FORCE ends sessions a test left open, which would otherwise block the drop.
    run(m_host, m_port, QStringLiteral("postgres"),
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QString TestDatabase::uri(const QString& user, const QString& extra) const
{
    // Put together, not by arg(): the encoded folder's "%2F" would be taken for a place holder.
    QString text = QStringLiteral("postgresql://") + (user.isEmpty() ? adminUser() : user) +
                   QStringLiteral("@/") + m_name + QStringLiteral("?host=") +
                   QString::fromUtf8(QUrl::toPercentEncoding(m_host)) + QStringLiteral("&port=") +
                   QString::number(m_port);
    if (!extra.isEmpty())
        text += u'&' + extra;
    return text;
}

QString TestDatabase::exec(const QString& statement) const
{
    return run(m_host, m_port, m_name, statement);
}

QList<QVariantList> TestDatabase::rows(const QString& statement) const
{
    QList<QVariantList> found;
    const AdminConnection admin(m_host, m_port, m_name);
    QSqlQuery query(admin.get());
    // A failed statement and one without rows both return an empty list; only this warning tells
    // them apart.
    if (!query.exec(statement)) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return found;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        found.append(row);
    }
    return found;
}

QString TestDatabase::createRole(const QString& role, const QString& password) const
{
    // Roles belong to the whole cluster: the database's name keeps tests side by side apart.
    const QString error = exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
    if (!error.isEmpty())
        return error;
    QString granted = exec(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2").arg(m_name, role));
    // Schema rights belong to one database, so this grant has to run while connected to it, as
    // exec() does.
    if (granted.isEmpty())
        granted = exec(QStringLiteral("GRANT ALL ON SCHEMA public TO %1").arg(role));
    return granted;
}

std::unique_ptr<TestCluster> TestCluster::start(QString* why)
{
    std::unique_ptr<TestCluster> cluster(new TestCluster);
    if (qEnvironmentVariable("VANTREL_TEST_CLUSTER_SCRIPT").isEmpty()) {
        *why = QStringLiteral("VANTREL_TEST_CLUSTER_SCRIPT is not set. Run the tests with scripts/test.sh.");
        return nullptr;
    }
    if (!cluster->m_folder.isValid() || !cluster->run(QStringLiteral("start"), why))
        return nullptr;
    // Set only after the script has succeeded, so the destructor of a cluster that never started
    // does not call stop().
    cluster->m_running = true;
    return cluster;
}

TestCluster::~TestCluster()
{
    if (m_running)
        stop();
}

bool TestCluster::stop()
{
    // When the script fails, the cluster still counts as running, and the destructor tries to stop
    // it again.
    m_running = !run(QStringLiteral("stop"));
    return !m_running;
}

bool TestCluster::restart()
{
    m_running = run(QStringLiteral("restart"));
    return m_running;
}

bool TestCluster::run(const QString& command, QString* why)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(qEnvironmentVariable("VANTREL_TEST_CLUSTER_SCRIPT"), {command, m_folder.path()});
    // Waits up to two minutes. A script that could not start also gives false here, and the exit
    // status is read only once the script has ended.
    const bool ended = script.waitForFinished(120000);
    const bool ok = ended && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (!ok && why)
        *why = QStringLiteral("scripts/test-cluster.sh %1 failed: %2")
                   .arg(command, QString::fromLocal8Bit(script.readAll()));
    return ok;
}
