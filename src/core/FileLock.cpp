#include "core/FileLock.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class FileLock::Hold
{
public:
    explicit Hold(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~Hold() { release(); }
    bool isHeld() const { return m_descriptor.load() >= 0; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Closing the descriptor ends the kernel's lock; copies on other threads may race to it.
    void release()
    {
        if (const int descriptor = m_descriptor.exchange(-1); descriptor >= 0)
            ::close(descriptor);
    }

private:
    std::atomic<int> m_descriptor;
};

namespace {

// Thread-safe, unlike strerror: locks are taken on worker threads.
QString systemError(int error)
{
    return qt_error_string(error);
}

// Opened read-only: flock needs no more, and a file another user made (mode 0644) opens for everyone.
// Never created over an existing one or through a link, so a hostile file in a shared folder is
// opened as itself or not at all.
int openLockFile(const QByteArray& path, int& error)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor >= 0 || errno != ENOENT) {
            error = errno;
            return descriptor;
        }
        descriptor =
            ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            // The umask may have left it unreadable to other users, whose stations must open it too.
            ::fchmod(descriptor, 0644);
            return descriptor;
        }
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

} // namespace

FileLock FileLock::take(const QString& filePath)
{
    FileLock lock;
    lock.m_state = State::Unavailable;
    lock.m_filePath = filePath;
    int error = 0;
    const int descriptor = openLockFile(QFile::encodeName(lock.m_filePath), error);
    if (descriptor < 0) {
        lock.m_problem = QStringLiteral("%1: %2").arg(lock.m_filePath, systemError(error));
        return lock;
    }
    auto hold = std::make_shared<Hold>(descriptor);
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        lock.m_problem = QStringLiteral("%1 is not a regular file").arg(lock.m_filePath);
        return lock;
    }
    int locked = 0;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int failure = errno;
        if (failure == EWOULDBLOCK)
            lock.m_state = State::Busy;
        else
            lock.m_problem = QStringLiteral("%1: %2").arg(lock.m_filePath, systemError(failure));
        return lock;
    }
    lock.m_state = State::Held;
    lock.m_hold = std::move(hold);
    return lock;
}

bool FileLock::isHeld() const
{
    return m_state == State::Held && m_hold && m_hold->isHeld();
}

void FileLock::release()
{
    if (m_hold)
        m_hold->release();
}
