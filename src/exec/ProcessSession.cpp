#include "exec/ProcessSession.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#ifdef Q_OS_MACOS
#include <libproc.h>
#include <unistd.h>
#endif

namespace ProcessSession {

namespace {

#ifdef Q_OS_MACOS
QList<pid_t> allProcesses()
{
    // The first call only sizes the list; 64 spare entries leave room for processes started before
    // the second.
    QList<pid_t> pids(proc_listallpids(nullptr, 0) + 64);
    const int count = proc_listallpids(pids.data(), int(pids.size() * sizeof(pid_t)));
    pids.resize(std::max(count, 0));
    return pids;
}

bool isLivingMember(pid_t pid, pid_t session)
{
    return pid > 0 && getsid(pid) == session;
}
#else
struct ProcessEntry
{
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    bool living = false;
};

// Field 4 of /proc/<pid>/stat is the parent, field 6 the session; the state (field 3) tells a zombie.
// The command name in field 2 may hold blanks and parentheses, so fields are counted after its last ')'.
std::optional<ProcessEntry> entryOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // After the name: state, ppid, pgrp, session.
    if (fields.size() < 4)
        return std::nullopt;
    const char state = fields[0].isEmpty() ? '?' : fields[0].front();
    bool parentOk = false;
    bool sessionOk = false;
    ProcessEntry entry{pid, pid_t(fields[1].toLong(&parentOk)), pid_t(fields[3].toLong(&sessionOk)),
                       state != 'Z' && state != 'X'};
    if (!parentOk || !sessionOk)
        return std::nullopt;
    return entry;
}

QList<ProcessEntry> allProcesses()
{
    QList<ProcessEntry> entries;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok)
            continue;
        if (const std::optional<ProcessEntry> entry = entryOf(pid))
            entries.append(*entry);
    }
    return entries;
}

bool carriesMark(pid_t pid, QByteArrayView mark)
{
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly))
        return false;
    const QByteArray variables = environment.readAll();
    for (const QByteArray& variable : variables.split('\0')) {
        if (variable == mark)
            return true;
    }
    return false;
}
#endif

} // namespace

#ifdef Q_OS_MACOS
QList<pid_t> members(pid_t session, QByteArrayView)
{
    QList<pid_t> found;
    if (session <= 0)
        return found;
    for (const pid_t pid : allProcesses()) {
        if (isLivingMember(pid, session))
            found.append(pid);
    }
    return found;
}
#else
QList<pid_t> members(pid_t session, QByteArrayView mark)
{
    QList<pid_t> found;
    if (session <= 0)
        return found;
    const QList<ProcessEntry> entries = allProcesses();
    QSet<pid_t> belonging;
    const pid_t self = ::getpid();
    for (const ProcessEntry& entry : entries) {
        // A process that left the session and lost its parent came back to this program (a subreaper);
        // the run's mark in its environment tells which run it belongs to.
        const bool adopted = !mark.isEmpty() && entry.parent == self && entry.session != session &&
                             entry.living && carriesMark(entry.pid, mark);
        if (entry.session == session || adopted)
            belonging.insert(entry.pid);
    }
    // And what any of them started, in whatever session it made for itself.
    for (bool grown = true; grown;) {
        grown = false;
        for (const ProcessEntry& entry : entries) {
            if (!belonging.contains(entry.pid) && belonging.contains(entry.parent)) {
                belonging.insert(entry.pid);
                grown = true;
            }
        }
    }
    for (const ProcessEntry& entry : entries) {
        if (entry.living && belonging.contains(entry.pid))
            found.append(entry.pid);
    }
    return found;
}
#endif

qsizetype signalMembers(pid_t session, int signal, QByteArrayView mark)
{
    const QList<pid_t> pids = members(session, mark);
    for (const pid_t pid : pids)
        ::kill(pid, signal);
    return pids.size();
}

bool adoptOrphans()
{
#ifdef Q_OS_LINUX
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#else
    return false;
#endif
}

void reapAdopted(QList<pid_t>& adopted)
{
    // Only these pids: a tool's own exit is Qt's to collect.
    adopted.removeIf([](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

QList<pid_t> adoptedAmong(const QList<pid_t>& pids, pid_t session)
{
    QList<pid_t> adopted;
#ifdef Q_OS_LINUX
    const pid_t self = ::getpid();
    for (const pid_t pid : pids) {
        const std::optional<ProcessEntry> entry = entryOf(pid);
        if (pid != session && entry && entry->parent == self)
            adopted.append(pid);
    }
#else
    Q_UNUSED(pids)
    Q_UNUSED(session)
#endif
    return adopted;
}

} // namespace ProcessSession
