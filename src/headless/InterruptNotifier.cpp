/*
 * Turns SIGINT and SIGTERM into a Qt signal. The handler writes the signal's number as one byte
 * into a socket pair, and a notifier on the other end reads it in the event loop, where ordinary
 * code may run.
 */
#include "headless/InterruptNotifier.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but a global: the write end of the socket pair, set while an
// InterruptNotifier lives.
volatile sig_atomic_t signalSocket = -1;

struct sigaction previousInterrupt;
struct sigaction previousTerminate;

void writeSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, so write() must not leave its own value
    // there.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (signalSocket >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(signalSocket, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent)
    : QObject(parent)
{
    // A second instance, or one without a socket pair, gets no notifier, and its destructor then
    // leaves the handlers alone.
    if (signalSocket >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets) != 0)
        return;
    signalSocket = m_sockets[0];
    m_notifier = std::make_unique<QSocketNotifier>(m_sockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InterruptNotifier::readSignal);

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInterrupt);
    ::sigaction(SIGTERM, &action, &previousTerminate);
}

// The former handlers go back first, so that a later signal does not write to a closed socket.
InterruptNotifier::~InterruptNotifier()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
    signalSocket = -1;
    m_notifier.reset();
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void InterruptNotifier::readSignal()
{
    unsigned char number = 0;
    if (::read(m_sockets[1], &number, 1) == 1)
        Q_EMIT interrupted(number);
}
