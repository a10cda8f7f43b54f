/*
 * Moves the record's lines to the store in rounds. A round reads the kept progress if it is not
 * known yet, then repeats read, insert, commit and keep progress until nothing is left or a step
 * fails. A failure goes through failed(), which closes the connection and starts the retry timer;
 * until that fires, wake() and the look timer start no round. start() must run on the sender's
 * thread before any other slot, and shutDown() on the same thread at the end. Each round ends by
 * publishing the state.
 */
#include "fleet/FleetSender.h"

#include "fleet/FleetSchema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <array>

// The timers are children of this object so that they move with it to another thread. The store's
// description goes to the outbox, which keeps progress for one store only.
FleetSender::FleetSender(const FleetConnection& connection, const QString& recordPath, const QString& station)
    : m_connection(connection)
    , m_recordPath(recordPath)
    , m_connectionName(QStringLiteral("fleet-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_outbox(recordPath, station, connection.describe())
    , m_retry(this)
    , m_look(this)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_waitingForStore = false;
        sendRound();
    });
    m_look.setInterval(lookInterval);
    connect(&m_look, &QTimer::timeout, this, [this] {
        // A look costs one stat while nothing changes.
        if (!m_waitingForStore && QFileInfo(m_recordPath).size() != m_lookedAtSize)
            sendRound();
    });
}

FleetSender::~FleetSender() = default;

QString FleetSender::reasonOf(const QSqlError& error)
{
    // The server's or libpq's own words; Qt's "QPSQL: Unable to connect" adds nothing to them.
    const QString told = error.databaseText().simplified();
    return told.isEmpty() ? error.text().simplified() : told;
}

// Matches parts of the message without regard to case: "permission denied for table uploads" is
// Refused, while "connection timed out" matches nothing and is Unreachable.
FleetSendState::Problem FleetSender::problemOf(const QString& error)
{
    // libpq's words when the server answered and said no; anything else is a server not reached.
    static const std::array refusals{
        QStringLiteral("password authentication failed"),
        QStringLiteral("no password supplied"),
        QStringLiteral("authentication failed"),
        QStringLiteral("does not exist"),
        QStringLiteral("permission denied"),
        QStringLiteral("pg_hba.conf"),
        QStringLiteral("not permitted to log in"),
        QStringLiteral("password is required"),
    };
    for (const QString& refusal : refusals) {
        if (error.contains(refusal, Qt::CaseInsensitive))
            return FleetSendState::Problem::Refused;
    }
    return FleetSendState::Problem::Unreachable;
}

// The connection is added here and not in the constructor because Qt lets a connection be used
// only on the thread that created it.
void FleetSender::start()
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        m_connection.applyTo(database);
    }
    m_look.start();
    sendRound();
}

// While a retry is pending only the count is refreshed, so new lines do not cut the growing pause
// short.
void FleetSender::wake()
{
    if (!m_waitingForStore)
        sendRound();
    else
        countWaiting();
}

void FleetSender::shutDown()
{
    m_retry.stop();
    m_look.stop();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    thread()->quit();
}

// Does not publish; sendRound() does that once the round is over.
void FleetSender::failed(FleetSendState::Problem problem, const QString& reason)
{
    // Retries that fail again keep the time of the first failure; only a successful round clears
    // it.
    if (m_state.problem == FleetSendState::Problem::None)
        m_state.since = QDateTime::currentDateTime();
    m_state.problem = problem;
    m_state.reason = reason;
    // Closing makes the next round open the connection and check the tables afresh, rather than go
    // on with one that may be broken.
    if (m_connected) {
        QSqlDatabase::database(m_connectionName, false).close();
        m_connected = false;
    }
    m_waitingForStore = true;
    // The pause is used first and doubled after: 1, 2, 4, 8, 16, 32, then 60 seconds, as 64 is cut
    // to the longest.
    m_retry.start(m_pause);
    m_pause = std::min(m_pause * 2, longestPause);
}

void FleetSender::publish()
{
    Q_EMIT stateChanged(m_state);
}

// When the record cannot be read the last count stays, and the state is published all the same.
void FleetSender::countWaiting()
{
    if (!m_progress)
        return;
    const auto waiting = m_outbox.waiting(*m_progress);
    if (const qint64* count = std::get_if<qint64>(&waiting))
        m_state.waiting = *count;
    publish();
}

bool FleetSender::connectToStore()
{
    if (m_connected)
        return true;
    QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    if (!database.open()) {
        const QString reason = reasonOf(database.lastError());
        failed(problemOf(reason), reason);
        return false;
    }
    if (const std::optional<FleetSchema::Problem> problem = FleetSchema::prepare(database)) {
        database.close();
        // The sentence ends with the server's own words, so problemOf() can still recognise a
        // refusal in it.
        failed(problem->refused ? FleetSendState::Problem::Schema : problemOf(problem->sentence),
               problem->sentence);
        return false;
    }
    m_connected = true;
    return true;
}

void FleetSender::sendRound()
{
    // Taken before reading, so a line appended during the round makes the size differ at the next
    // look and starts another round.
    m_lookedAtSize = QFileInfo(m_recordPath).size();
    if (!m_progress) {
        const auto progress = m_outbox.readProgress();
        if (const QString* error = std::get_if<QString>(&progress)) {
            failed(FleetSendState::Problem::Record, *error);
            ++m_state.passes;
            publish();
            return;
        }
        m_progress = std::get<FleetOutbox::Progress>(progress);
        m_state.sent = m_progress->sent;
    }
    if (sendWaiting()) {
        m_state.problem = FleetSendState::Problem::None;
        m_state.reason.clear();
        m_state.since = QDateTime();
        m_pause = firstPause;
    }
    ++m_state.passes;
    countWaiting();
}

bool FleetSender::sendWaiting()
{
    while (!QThread::currentThread()->isInterruptionRequested()) {
        const auto read = m_outbox.read(*m_progress, batchLines);
        if (const QString* error = std::get_if<QString>(&read)) {
            failed(FleetSendState::Problem::Record, *error);
            return false;
        }
        const FleetOutbox::Batch& batch = std::get<FleetOutbox::Batch>(read);
        // Nothing is left to read. Connecting even so lets a station with no waiting lines report
        // a store it cannot reach.
        if (batch.after == *m_progress)
            return connectToStore();
        // A batch may hold unreadable lines only; the point then moves past them without the store
        // being needed.
        if (!batch.rows.isEmpty()) {
            if (!connectToStore())
                return false;
            QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
            if (!database.transaction()) {
                const QString reason = reasonOf(database.lastError());
                failed(problemOf(reason), reason);
                return false;
            }
            QSqlQuery insert(database);
            insert.prepare(FleetSchema::insertStatement());
            insert.addBindValue(QString::fromUtf8(QJsonDocument(batch.rows).toJson(QJsonDocument::Compact)));
            if (!insert.exec() || !database.commit()) {
                // A failed commit leaves no error on the query, so the database's is used then.
                // The reason is read before the rollback, which could overwrite it.
                const QString reason =
                    reasonOf(insert.lastError().isValid() ? insert.lastError() : database.lastError());
                database.rollback();
                failed(problemOf(reason), reason);
                return false;
            }
        }
        if (m_afterCommit)
            m_afterCommit();
        // Must come after the commit: if this fails or the program ends first, the same lines are
        // read again and their ids keep the store from taking them twice. The other order could
        // lose them.
        if (const std::optional<QString> error = m_outbox.writeProgress(batch.after)) {
            failed(FleetSendState::Problem::Record, *error);
            return false;
        }
        // Moves on only once the file is written, so memory is never ahead of what was kept.
        m_progress = batch.after;
        m_state.sent = batch.after.sent;
        countWaiting();
    }
    return true;
}
