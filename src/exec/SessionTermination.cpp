#include "exec/SessionTermination.h"

#include "exec/ProcessSession.h"

#include <QProcess>
#include <QThread>
#include <csignal>

namespace {
constexpr auto pollInterval = std::chrono::milliseconds(50);
} // namespace

SessionTermination::SessionTermination(pid_t session, QByteArray mark, QProcess* tool,
                                       std::chrono::milliseconds grace, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_mark(std::move(mark))
    , m_grace(grace)
    , m_tool(tool)
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &SessionTermination::check);
    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        m_killed = true;
        signalAll(SIGKILL);
    });
}

SessionTermination::~SessionTermination()
{
    if (!m_over)
        endNow();
}

// The run's living processes; those that came back to this program are noted, and the exits of those
// that have ended are collected.
QList<pid_t> SessionTermination::living()
{
    const QList<pid_t> found = ProcessSession::members(m_session, m_mark);
    for (const pid_t pid : ProcessSession::adoptedAmong(found, m_session)) {
        if (!m_adopted.contains(pid))
            m_adopted.append(pid);
    }
    ProcessSession::reapAdopted(m_adopted);
    return found;
}

void SessionTermination::signalAll(int signal)
{
    for (const pid_t pid : living())
        ::kill(pid, signal);
    // Until Qt has collected its exit, the tool's pid is still its own.
    if (m_tool && m_tool->state() != QProcess::NotRunning)
        ::kill(m_session, signal);
}

void SessionTermination::start()
{
    signalAll(SIGTERM);
    m_graceTimer.start(m_grace);
    m_poll.start();
    check();
}

void SessionTermination::adoptAndDeleteWhenOver(QProcess* process)
{
    m_tool = process;
    process->setParent(this);
    connect(this, &SessionTermination::over, this, &QObject::deleteLater);
    if (m_over)
        deleteLater();
}

void SessionTermination::check()
{
    const bool toolReaped = !m_tool || m_tool->state() == QProcess::NotRunning;
    if (!living().isEmpty() || !toolReaped)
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
        while (!living().isEmpty() && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(pollInterval.count() / 2);
    }
    signalAll(SIGKILL);
    // SIGKILL takes a moment to land; nothing may be left alive when this returns.
    const auto killDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!living().isEmpty() && std::chrono::steady_clock::now() < killDeadline)
        QThread::msleep(5);
    ProcessSession::reapAdopted(m_adopted);
    if (m_tool && m_tool->state() != QProcess::NotRunning)
        m_tool->waitForFinished(int(m_grace.count()));
    m_over = true;
}
