#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <sys/types.h>

class QProcess;

// Ends every process of a session without blocking the thread it lives on: SIGTERM to all of
// them, a grace period, then SIGKILL to whatever is left; `over` once none is alive. Destroyed
// earlier (the application quitting), it finishes the job on the spot, so nothing outlives it.
class SessionTermination : public QObject
{
    Q_OBJECT

public:
    // `tool` is the session's leader: it is waited for until Qt has collected its exit, and it is
    // signalled itself too, in case it has not made its session yet.
    // `mark`: the run's mark in its processes' environment (see ProcessSession::members).
    SessionTermination(pid_t session, QByteArray mark, QProcess* tool, std::chrono::milliseconds grace,
                       QObject* parent);
    ~SessionTermination() override;

    void start();
    bool isOver() const { return m_over; }

    // Hands the tool's own process to this termination, which keeps it until it has been reaped,
    // and deletes itself once the session is gone. For a run whose owner went away mid-run.
    void adoptAndDeleteWhenOver(QProcess* process);

Q_SIGNALS:
    void over();

private:
    void check();
    void endNow();
    void signalAll(int signal);
    QList<pid_t> living();

    pid_t m_session;
    QByteArray m_mark;
    // Processes that came back to this program from the run: their exits are collected here.
    QList<pid_t> m_adopted;
    std::chrono::milliseconds m_grace;
    QTimer m_poll;
    QTimer m_graceTimer;
    QPointer<QProcess> m_tool;
    bool m_over = false;
    bool m_killed = false;
};
