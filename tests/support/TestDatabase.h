#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A database of its own for one test in the test run's PostgreSQL cluster (scripts/test.sh starts it and
// says where in VANTREL_TEST_PG_HOST, VANTREL_TEST_PG_PORT and VANTREL_TEST_PG_ADMIN), dropped afterwards,
// so tests run side by side. Without the cluster, create() fails and says why: a test that needs the
// server never passes without one.
class TestDatabase
{
public:
    // The database, or nothing and `why`.
    static std::unique_ptr<TestDatabase> create(QString* why);
    // The same on a cluster other than the run's (TestCluster's).
    static std::unique_ptr<TestDatabase> createOn(const QString& host, int port, QString* why);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const { return m_name; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // A connection for `user` (the administrator when empty), in libpq's URI form, with `extra`
    // parameters ("passfile=/tmp/x").
    QString uri(const QString& user = {}, const QString& extra = {}) const;

    // Runs `statement` in this database as the administrator; an error's text when it fails.
    QString exec(const QString& statement) const;
    // The rows `statement` returns, each a list of its columns' values.
    QList<QVariantList> rows(const QString& statement) const;
    // A role that signs in with `password` (scram-sha-256) and may create tables in this database.
    QString createRole(const QString& role, const QString& password) const;

    static QString adminUser();

private:
    TestDatabase(const QString& host, int port, const QString& name);

    QString m_host;
    int m_port;
    QString m_name;
    QString m_connection;
};

// A PostgreSQL cluster of a test's own, for the tests that stop the server and start it again (the run's
// cluster is shared). Made with scripts/test-cluster.sh, named by VANTREL_TEST_CLUSTER_SCRIPT.
class TestCluster
{
public:
    static std::unique_ptr<TestCluster> start(QString* why);
    ~TestCluster();

    QString host() const { return m_folder.path(); }
    int port() const { return 5432; }
    bool stop();
    bool restart();

private:
    TestCluster() = default;
    bool run(const QString& command, QString* why = nullptr);

    // Under the run's folder (VANTREL_TEST_CLUSTER_ROOT), where the test command ends whatever an
    // interrupted test left running; short, as a socket's path must be.
    QTemporaryDir m_folder{qEnvironmentVariable("VANTREL_TEST_CLUSTER_ROOT", QStringLiteral("/tmp")) +
                           QStringLiteral("/c-XXXXXX")};
    bool m_running = false;
};
