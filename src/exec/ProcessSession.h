#pragma once

#include <QByteArrayView>
#include <QList>
#include <sys/types.h>

// The processes of one run. Every run starts its tool in a session of its own, so the session holds
// everything the tool started, even children that moved to a process group of their own (arduino-cli
// starts avrdude that way). What a member starts in a session of its own is found through its parent,
// and, once that parent is gone and the process came back to this program (adoptOrphans), through the
// run's mark ("NAME=value") in its environment.
namespace ProcessSession {

// Living members of the run (zombies are already gone and are not counted).
QList<pid_t> members(pid_t session, QByteArrayView mark = {});
// Sends `signal` to every living member; returns how many there were.
qsizetype signalMembers(pid_t session, int signal, QByteArrayView mark = {});

// Makes this program the one that orphans of its tools come back to (Linux: a child subreaper), so that
// a process a tool left in a session of its own is still found and ended with its run. Call once, early.
bool adoptOrphans();
// Of `pids`, those that came back to this program from a run other than its tool `session`.
QList<pid_t> adoptedAmong(const QList<pid_t>& pids, pid_t session);
// Collects the exit of each of `adopted` that has ended, and drops it from the list.
void reapAdopted(QList<pid_t>& adopted);

} // namespace ProcessSession
