#include "exec/ProcessRun.h"

#include "exec/ProcessSession.h"
#include "exec/SessionTermination.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QUuid>
#include <csignal>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

ProcessRun::ProcessRun(Command command, RunLimits limits, QObject* parent)
    : QObject(parent)
    , m_command(std::move(command))
    , m_limits(limits)
    , m_process(new QProcess(this))
    , m_mark(QByteArray(markName.data(), markName.size()) + '=' +
             QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    m_process->setProgram(m_command.program);
    m_process->setArguments(m_command.arguments);
    if (!m_command.workingFolder.isEmpty())
        m_process->setWorkingDirectory(m_command.workingFolder);
    // The run's mark goes with everything the tool starts, so that what leaves its session is still
    // known as the run's.
    QProcessEnvironment environment =
        m_command.environment.value_or(QProcessEnvironment::systemEnvironment());
    environment.insert(QString::fromLatin1(markName),
                       QString::fromLatin1(m_mark.sliced(markName.size() + 1)));
    m_process->setProcessEnvironment(environment);
    // A tool must never sit waiting for input nobody will type.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // A session of its own: everything the tool starts stays findable, even in other process groups.
    // The tool is ended with this program, even one killed outright that can end nothing itself.
    m_process->setChildProcessModifier([parent = ::getpid()] {
        ::setsid();
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program died before that was in place: the tool must not outlive it either.
        if (::getppid() != parent)
            ::_exit(127);
#endif
    });

    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(Channel::StandardOutput); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { readChannel(Channel::StandardError); });
    connect(m_process, &QProcess::started, this, &ProcessRun::handleStarted);
    connect(m_process, &QProcess::finished, this, &ProcessRun::handleExit);
    connect(m_process, &QProcess::errorOccurred, this, &ProcessRun::handleError);

    m_silenceTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        endSession({RunOutcome::Kind::TimedOut, 0, RunOutcome::Limit::Silence, {}});
    });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        endSession({RunOutcome::Kind::TimedOut, 0, RunOutcome::Limit::Total, {}});
    });
}

ProcessRun::~ProcessRun()
{
    m_process->disconnect(this);
    const bool toolRunning = m_process->state() != QProcess::NotRunning;
    if (m_session == 0) {
        // Not started yet: the tool has had no time to start anything of its own.
        if (toolRunning) {
            m_process->kill();
            m_process->waitForFinished(int(m_limits.grace.count()));
        }
        return;
    }
    const bool terminating = m_termination && !m_termination->isOver();
    if (!toolRunning && !terminating && ProcessSession::members(pid_t(m_session), m_mark).isEmpty())
        return;
    // The owner is going away mid-run: the ending goes on without it, owned by the application.
    SessionTermination* reaper = m_termination;
    if (!reaper) {
        reaper = new SessionTermination(pid_t(m_session), m_mark, m_process, m_limits.grace, nullptr);
        reaper->start();
    }
    reaper->setParent(QCoreApplication::instance());
    reaper->adoptAndDeleteWhenOver(m_process);
    if (!QCoreApplication::instance())
        delete reaper;
}

void ProcessRun::keepOutput(qsizetype limit)
{
    m_output.kept.emplace(limit);
    m_error.kept.emplace(limit);
}

QString ProcessRun::capturedOutput(Channel channel) const
{
    const Stream& s = channel == Channel::StandardOutput ? m_output : m_error;
    return s.kept ? s.kept->text() : QString();
}

qsizetype ProcessRun::outputLeftOut(Channel channel) const
{
    const Stream& s = channel == Channel::StandardOutput ? m_output : m_error;
    return s.kept ? s.kept->leftOut() : 0;
}

void ProcessRun::start()
{
    // m_started is never reset, so an object serves for one run only.
    if (m_started)
        return;
    m_started = true;
    // The child calls setsid(), which makes its process id the session id as well; that is why
    // processId() can be stored as the session.
    m_process->start();
    // Known at once: a run dropped before Qt reports the start must still end what it started.
    m_session = m_process->processId();
}

void ProcessRun::cancel()
{
    if (!isRunning())
        return;
    endSession({RunOutcome::Kind::Cancelled, 0, RunOutcome::Limit::None, {}});
}

ProcessRun::Stream& ProcessRun::stream(Channel channel)
{
    return channel == Channel::StandardOutput ? m_output : m_error;
}

void ProcessRun::handleStarted()
{
    // The clocks start here and not in start(), so they measure the running program. An absent
    // limit leaves its timer stopped.
    if (m_limits.silence)
        m_silenceTimer.start(*m_limits.silence);
    if (m_limits.total)
        m_totalTimer.start(*m_limits.total);
    // Cancelled before the session existed: end it now that it does.
    if (m_ending)
        endSession(*m_ending);
}

void ProcessRun::readChannel(Channel channel)
{
    const QByteArray bytes = channel == Channel::StandardOutput ? m_process->readAllStandardOutput()
                                                                : m_process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    if (m_silenceTimer.isActive())
        m_silenceTimer.start();
    Stream& s = stream(channel);
    const QString text = s.decoder.decode(bytes);
    deliver(channel, text, framesLines() ? s.framer.feed(text) : QList<FramedLine>{});
}

bool ProcessRun::framesLines() const
{
    // Framing copies every line once more; most runs are only streamed in chunks.
    return isSignalConnected(QMetaMethod::fromSignal(&ProcessRun::lineReceived));
}

void ProcessRun::deliver(Channel channel, const QString& text, const QList<FramedLine>& lines)
{
    if (!text.isEmpty()) {
        if (std::optional<OutputTail>& kept = stream(channel).kept)
            kept->append(text);
        Q_EMIT outputReceived(channel, text);
    }
    for (const FramedLine& line : lines)
        Q_EMIT lineReceived(channel, line);
}

void ProcessRun::handleExit(int exitCode, QProcess::ExitStatus status)
{
    if (m_exited)
        return;
    m_exited = true;
    m_silenceTimer.stop();
    m_totalTimer.stop();
    for (const Channel channel : {Channel::StandardOutput, Channel::StandardError}) {
        readChannel(channel);
        Stream& s = stream(channel);
        const QString rest = s.decoder.finish();
        QList<FramedLine> lines;
        if (framesLines()) {
            lines = s.framer.feed(rest);
            lines.append(s.framer.finish());
        }
        deliver(channel, rest, lines);
    }
    if (m_ending)
        m_outcome = m_ending;
    else if (status == QProcess::NormalExit && exitCode == 0)
        m_outcome = RunOutcome{};
    else if (status == QProcess::NormalExit)
        m_outcome = RunOutcome{RunOutcome::Kind::Failed, exitCode, RunOutcome::Limit::None, {}};
    else
        m_outcome = RunOutcome{RunOutcome::Kind::Signalled, exitCode, RunOutcome::Limit::None, {}};
    finishWhenSessionIsGone();
}

void ProcessRun::handleError(QProcess::ProcessError error)
{
    // QProcess emits no finished signal after FailedToStart, so the outcome is set here. After a
    // crash it does, and handleExit() takes care of it.
    if (error != QProcess::FailedToStart || m_exited)
        return;
    m_exited = true;
    m_outcome =
        RunOutcome{RunOutcome::Kind::FailedToStart, 0, RunOutcome::Limit::None, m_process->errorString()};
    // Queued, so finished is not emitted from inside the process's own signal, where the handler
    // might delete the run.
    QMetaObject::invokeMethod(this, &ProcessRun::emitFinished, Qt::QueuedConnection);
}

void ProcessRun::endSession(RunOutcome ending)
{
    if (m_finished)
        return;
    if (!m_ending && !m_exited)
        m_ending = ending;
    if (m_session == 0 || m_termination)
        return;
    m_silenceTimer.stop();
    m_totalTimer.stop();
    m_termination = new SessionTermination(pid_t(m_session), m_mark, m_process, m_limits.grace, this);
    connect(m_termination, &SessionTermination::over, this, [this] {
        if (m_exited)
            QMetaObject::invokeMethod(this, &ProcessRun::emitFinished, Qt::QueuedConnection);
    });
    m_termination->start();
}

// A tool that exits normally may still leave something behind in its session; the run is
// over only when that is gone too.
void ProcessRun::finishWhenSessionIsGone()
{
    if (m_termination) {
        if (m_termination->isOver())
            QMetaObject::invokeMethod(this, &ProcessRun::emitFinished, Qt::QueuedConnection);
        return;
    }
    if (!ProcessSession::members(pid_t(m_session), m_mark).isEmpty()) {
        endSession(*m_outcome);
        return;
    }
    QMetaObject::invokeMethod(this, &ProcessRun::emitFinished, Qt::QueuedConnection);
}

void ProcessRun::emitFinished()
{
    // More than one path can queue this call; the flag lets only the first one emit.
    if (m_finished || !m_outcome)
        return;
    m_finished = true;
    // Nothing of the run is touched after this: the handler may delete it.
    Q_EMIT finished(*m_outcome);
}
