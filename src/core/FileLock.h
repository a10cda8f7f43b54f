#pragma once

#include <QString>
#include <memory>

// An advisory lock on a file, the kernel's (flock on an open file): it ends with the process that holds
// it, however that ends, and a second taker, in this process or another of any user, is refused at
// once. The file is opened only as itself (never through a link, never a FIFO or a device) and is made
// readable to every user, whose takers must open it too. Copies share one hold; it ends when the last
// goes or on release().
class FileLock
{
public:
    enum class State
    {
        // Not taken (a lock made empty).
        NotTaken,
        Held,
        // Another holder has it now.
        Busy,
        // The file could not be used, so nothing is locked (see problem()).
        Unavailable,
    };

    // Tries once, never waiting; the file is made when missing.
    static FileLock take(const QString& filePath);

    State state() const { return m_state; }
    // Held and not yet released.
    bool isHeld() const;
    // Why an Unavailable lock could not be taken; empty otherwise.
    const QString& problem() const { return m_problem; }
    const QString& filePath() const { return m_filePath; }
    // Ends the hold for every copy; nothing when not held.
    void release();

private:
    class Hold;

    State m_state = State::NotTaken;
    QString m_problem;
    QString m_filePath;
    std::shared_ptr<Hold> m_hold;
};
