#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// SIGINT and SIGTERM as a Qt signal on this object's thread. The handler only writes the signal's
// number into a socket pair; everything else happens in the event loop. One at a time: while it lives,
// it owns the two signals' handlers, and puts the previous ones back when it goes.
class InterruptNotifier : public QObject
{
    Q_OBJECT

public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    // Whether the handlers are in place (a socket pair could be made).
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // SIGINT or SIGTERM arrived.
    void interrupted(int signalNumber);

private:
    void readSignal();

    int m_sockets[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
