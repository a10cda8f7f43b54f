#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <memory>

// SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGUSR1 as Qt signals on this object's thread. The handler only
// writes the signal's number into a socket pair; everything else happens in the event loop. With SIGPIPE
// handled, a write to a closed pipe fails with EPIPE instead of ending the program on the spot. One at a
// time: while it lives, it owns these signals' handlers, and puts the previous ones back when it goes.
class SignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit SignalNotifier(QObject* parent = nullptr);
    ~SignalNotifier() override;

    // Whether the handlers are in place (a socket pair could be made).
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // SIGINT, SIGTERM, SIGHUP (the terminal or the connection went away) or SIGPIPE (a pipe's reader
    // went away) arrived.
    void interrupted(int signalNumber);
    // SIGUSR1 arrived: the station is told to use the changed image.
    void userSignalled();

private:
    void readSignal();

    static constexpr std::array<int, 5> handled{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1};
    int m_sockets[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    // What each of `handled` did before, put back when the notifier goes.
    std::array<struct sigaction, handled.size()> m_previous{};
};
