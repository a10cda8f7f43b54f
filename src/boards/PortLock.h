#pragma once

#include <QString>
#include <memory>

// One station per board: while this application flashes a port it holds an advisory lock on a file that
// stands for the port (its real device, so every name of it is one lock) in a folder every user may
// write. The lock is the kernel's (flock on an open file), so it ends with the process that holds it,
// however that ends, and a second taker is refused at once: another window or command-line station of
// any user, or another upload in this process. Copies share one hold; it ends when the last goes or on
// release().
class PortLock
{
public:
    enum class State
    {
        // Not taken (a lock made empty).
        NotTaken,
        Held,
        // Another holder has it now.
        Busy,
        // The lock file could not be used; the port is not locked (see problem()).
        Unavailable,
    };

    // Tries once, never waiting; `lockFolder` is where the lock files are (systemFolder() in use).
    static PortLock take(const QString& port, const QString& lockFolder);

    State state() const { return m_state; }
    // Held and not yet released.
    bool isHeld() const;
    // Why an Unavailable lock could not be taken; empty otherwise.
    const QString& problem() const { return m_problem; }
    const QString& filePath() const { return m_filePath; }
    // Ends the hold for every copy; nothing when not held.
    void release();

    // The file that stands for `port` in `lockFolder`.
    static QString filePathFor(const QString& port, const QString& lockFolder);
    // The first world-writable sticky folder of the system's lock folder, /var/lock and /tmp: chosen by
    // the folders' modes alone, so every user and process picks the same one.
    static QString systemFolder();

private:
    class Hold;

    State m_state = State::NotTaken;
    QString m_problem;
    QString m_filePath;
    std::shared_ptr<Hold> m_hold;
};
