#pragma once

#include <QList>
#include <sys/types.h>

// The processes of one session. Every run starts its tool in a session of its own, so the
// session holds everything the tool started, even children that moved to a process group of
// their own (arduino-cli starts avrdude that way).
namespace ProcessSession {

// Living members of the session (zombies are already gone and are not counted).
QList<pid_t> members(pid_t session);
// Sends `signal` to every living member; returns how many there were.
qsizetype signalMembers(pid_t session, int signal);

} // namespace ProcessSession
