#include "exec/SessionTermination.h"

#include "exec/ProcessSession.h"

#include <QProcess>
#include <QThread>
#include <csignal>

namespace {
constexpr auto pollInterval = std::chrono::milliseconds(50);
} // namespace

SessionTermination::SessionTermination(pid_t session, std::chrono::milliseconds grace, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_grace(grace)
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &SessionTermination::check);
    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        m_killed = true;
        ProcessSession::signalMembers(m_session, SIGKILL);
    });
}

SessionTermination::~SessionTermination()
{
    if (!m_over)
        endNow();
}

void SessionTermination::start()
{
    ProcessSession::signalMembers(m_session, SIGTERM);
    m_graceTimer.start(m_grace);
    m_poll.start();
    check();
}

void SessionTermination::adoptAndDeleteWhenOver(QProcess* process)
{
    m_adopted = process;
    process->setParent(this);
    connect(this, &SessionTermination::over, this, &QObject::deleteLater);
    // The session may look empty while the tool's exit is not yet collected: wait for that too, or
    // the process would be destroyed while Qt still counts it as running.
    if (m_over && process->state() != QProcess::NotRunning) {
        m_over = false;
        m_poll.start();
    } else if (m_over) {
        deleteLater();
    }
}

void SessionTermination::check()
{
    const bool toolReaped = !m_adopted || m_adopted->state() == QProcess::NotRunning;
    if (!toolReaped || !ProcessSession::members(m_session).isEmpty())
        return;
    m_poll.stop();
    m_graceTimer.stop();
    m_over = true;
    Q_EMIT over();
}

// No event loop is left to wait in (the application is going away): the rest of the grace is
// waited here, then whatever is left is killed, and the tool is reaped so nothing stays behind.
void SessionTermination::endNow()
{
    if (!m_killed) {
        const auto deadline = std::chrono::steady_clock::now() + m_grace;
        while (!ProcessSession::members(m_session).isEmpty() && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(pollInterval.count() / 2);
    }
    ProcessSession::signalMembers(m_session, SIGKILL);
    if (m_adopted && m_adopted->state() != QProcess::NotRunning)
        m_adopted->waitForFinished(int(m_grace.count()));
    m_over = true;
}
