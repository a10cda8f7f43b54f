/*
 * Finds the living processes of a session and sends them signals. members() takes a list of all
 * process ids and keeps those whose session matches, using libproc and getsid() on macOS and /proc
 * elsewhere. The result is a snapshot: processes may start or end while it is taken.
 */
#include "exec/ProcessSession.h"

#include <QDir>
#include <QFile>
#include <csignal>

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
// Field 6 of /proc/<pid>/stat is the session; the state (field 3) tells a zombie. The command
// name in field 2 may hold blanks and parentheses, so fields are counted after its last ')'.
bool isLivingMember(pid_t pid, pid_t session)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that ended since it was listed has no file any more and simply does not count.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    // From "42 (my (x) tool) S 1 42 42" this leaves "S 1 42 42": fields[0] is the state S and
    // fields[3] the session 42.
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // After the name: state, ppid, pgrp, session.
    if (fields.size() < 4)
        return false;
    const char state = fields[0].isEmpty() ? '?' : fields[0].front();
    if (state == 'Z' || state == 'X')
        return false;
    bool ok = false;
    const long memberSession = fields[3].toLong(&ok);
    return ok && memberSession == session;
}

QList<pid_t> allProcesses()
{
    QList<pid_t> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        // Entries that are not numbers, such as "self", are no process ids.
        if (ok)
            pids.append(pid);
    }
    return pids;
}
#endif

} // namespace

QList<pid_t> members(pid_t session)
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

// Returns how many members were found, whether or not each signal could be delivered.
qsizetype signalMembers(pid_t session, int signal)
{
    const QList<pid_t> pids = members(session);
    for (const pid_t pid : pids)
        ::kill(pid, signal);
    return pids.size();
}

} // namespace ProcessSession
