#include "headless/SignalNotifier.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

// What a signal does now: its handler, or SIG_DFL or SIG_IGN.
void (*handlerOf(int signalNumber))(int)
{
    struct sigaction current = {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

} // namespace

// The process's signals as Qt signals, raised for real: each reaches the event loop as the signal it
// stands for, and the handlers that were there before come back afterwards.
class SignalNotifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSignalArrivesAsItsOwn_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("interrupted"); // the number interrupted() carries; 0: not emitted
        QTest::addColumn<bool>("user");       // whether userSignalled() is emitted
        QTest::newRow("SIGINT") << SIGINT << SIGINT << false;
        QTest::newRow("SIGTERM") << SIGTERM << SIGTERM << false;
        QTest::newRow("SIGUSR1") << SIGUSR1 << 0 << true;
    }

    void eachSignalArrivesAsItsOwn()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, interrupted);
        QFETCH(bool, user);
        SignalNotifier notifier;
        QVERIFY(notifier.isListening());
        QSignalSpy interrupts(&notifier, &SignalNotifier::interrupted);
        QSignalSpy userSignals(&notifier, &SignalNotifier::userSignalled);

        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        QTRY_COMPARE(interrupts.size() + userSignals.size(), 1);
        // Nothing else follows.
        QTest::qWait(100);
        QCOMPARE(interrupts.size(), interrupted != 0 ? 1 : 0);
        if (interrupted != 0)
            QCOMPARE(interrupts.first().first().toInt(), interrupted);
        QCOMPARE(userSignals.size(), user ? 1 : 0);
    }

    void severalAtOnceAllArrive()
    {
        SignalNotifier notifier;
        QSignalSpy interrupts(&notifier, &SignalNotifier::interrupted);
        QSignalSpy userSignals(&notifier, &SignalNotifier::userSignalled);
        QCOMPARE(::kill(::getpid(), SIGUSR1), 0);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QCOMPARE(::kill(::getpid(), SIGUSR1), 0);
        QTRY_COMPARE(userSignals.size(), 2);
        QTRY_COMPARE(interrupts.size(), 1);
        QCOMPARE(interrupts.first().first().toInt(), SIGTERM);
    }

    void theHandlersBeforeComeBack()
    {
        constexpr int handled[] = {SIGINT, SIGTERM, SIGUSR1};
        struct sigaction test[3] = {};
        for (int index = 0; index < 3; ++index) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(handled[index], &ignore, &test[index]);
        }
        {
            SignalNotifier notifier;
            QVERIFY(notifier.isListening());
            for (const int signalNumber : handled)
                QVERIFY(handlerOf(signalNumber) != SIG_IGN);
            // One at a time: a second one leaves the first its handlers.
            const SignalNotifier second;
            QVERIFY(!second.isListening());
            QSignalSpy userSignals(&notifier, &SignalNotifier::userSignalled);
            QCOMPARE(::kill(::getpid(), SIGUSR1), 0);
            QTRY_COMPARE(userSignals.size(), 1);
        }
        for (int index = 0; index < 3; ++index) {
            QVERIFY(handlerOf(handled[index]) == SIG_IGN);
            // The test framework's own handlers again.
            ::sigaction(handled[index], &test[index], nullptr);
        }
        // The next one listens again.
        const SignalNotifier next;
        QVERIFY(next.isListening());
    }
};

QTEST_GUILESS_MAIN(SignalNotifierTest)
#include "tst_SignalNotifier.moc"
