/*
 * Carries Unix signals into the event loop over a socket pair: the handler writes one byte at one
 * end, and a notifier on the other end leads to the read and the emit. The global descriptor joins
 * handler and object, and also marks that a notifier lives. Setting up goes socket, notifier,
 * handlers.
 */
#include "headless/SignalNotifier.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but a global: the write end of the socket pair, set while a
// SignalNotifier lives.
volatile sig_atomic_t signalSocket = -1;

// Async-signal-safe only: one write(), errno kept for the code it interrupted.
void writeSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (signalSocket >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(signalSocket, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalNotifier::SignalNotifier(QObject* parent)
    : QObject(parent)
{
    // A second notifier leaves here without m_notifier, so its destructor does not touch the first
    // one's handlers.
    if (signalSocket >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets) != 0)
        return;
    signalSocket = m_sockets[0];
    m_notifier = std::make_unique<QSocketNotifier>(m_sockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalNotifier::readSignal);

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < handled.size(); ++index)
        ::sigaction(handled[index], &action, &m_previous[index]);
}

SignalNotifier::~SignalNotifier()
{
    if (!m_notifier)
        return;
    // Handlers go back first, so that no late signal writes to a closed descriptor.
    for (std::size_t index = 0; index < handled.size(); ++index)
        ::sigaction(handled[index], &m_previous[index], nullptr);
    signalSocket = -1;
    m_notifier.reset();
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void SignalNotifier::readSignal()
{
    // One byte per activation; bytes still waiting activate the notifier again.
    unsigned char number = 0;
    if (::read(m_sockets[1], &number, 1) != 1)
        return;
    if (number == SIGUSR1)
        Q_EMIT userSignalled();
    else
        Q_EMIT interrupted(number);
}
