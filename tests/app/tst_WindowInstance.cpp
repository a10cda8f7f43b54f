/*
 * Exercises the claim a WindowInstance holds on a settings file within a runtime folder, mostly
 * with several instances inside one process. Each test makes a first instance, then a later one on
 * the same two paths, and watches the signals on both ends: the later one asks, the first hears
 * the request, and the later one learns whether it got through. The tests share one scratch
 * folder, whose runtime part is emptied before each run so that no claim carries over. The last
 * test swaps the in-process first for the real program and kills it.
 */
#include "WindowDesk.h"
#include "app/AnotherWindowOffer.h"
#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "app/WindowInstance.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// One window per settings: a second start on the same settings finds the first, says so and can bring
// it forward; the first's claim ends with its process.
class WindowInstanceTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 20000;

    // Declared before the two paths below because members are initialised in declaration order and
    // both are built from this folder's path.
    QTemporaryDir m_scratch;
    const QString m_runtime = m_scratch.path() + QStringLiteral("/runtime");
    const QString m_settings = m_scratch.path() + QStringLiteral("/config/station.conf");

    // Gives bare file names, so callers put m_runtime in front. QDir::System is needed because Qt
    // lists Unix sockets as system files, not as regular ones.
    QStringList sockets() const
    {
        return QDir(m_runtime).entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row.
    void init()
    {
        QDir(m_runtime).removeRecursively();
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    }

    void oneWindowPerSettings()
    {
        // Held in an optional so that reset() can end the claim halfway through the test while the
        // paths stay the same.
        std::optional<WindowInstance> first(std::in_place, m_settings, m_runtime);
        QVERIFY(first->isFirst());
        // The temporary is gone at the end of the statement, and the checks after it show that its
        // passing leaves the first's claim standing.
        QVERIFY(!WindowInstance(m_settings, m_runtime).isFirst());
        // The same file, spelled another way, is the same settings.
        QVERIFY(
            !WindowInstance(m_scratch.path() + QStringLiteral("/config/../config/station.conf"), m_runtime)
                 .isFirst());
        QVERIFY(WindowInstance(m_settings + QStringLiteral(".other"), m_runtime).isFirst());
        first.reset();
        QVERIFY(WindowInstance(m_settings, m_runtime).isFirst());
    }

    void aLaterStartBringsTheFirstForward()
    {
        WindowInstance first(m_settings, m_runtime);
        WindowInstance later(m_settings, m_runtime);
        // Both spies exist before the request goes out, so no signal is missed. The event loop
        // that the wait below spins serves both instances.
        QSignalSpy asked(&first, &WindowInstance::comeForwardAsked);
        QSignalSpy answered(&later, &WindowInstance::askAnswered);
        later.askFirstToComeForward();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, waitMs);
        QCOMPARE(answered.first().first().toBool(), true);
        QCOMPARE(asked.count(), 1);
    }

    void aFirstThatCannotBeReachedIsSaidPromptly()
    {
        WindowInstance first(m_settings, m_runtime);
        QCOMPARE(sockets().size(), 1);
        // Takes away the way to reach the first while the object, and with it the claim, lives on.
        QVERIFY(QFile::remove(m_runtime + u'/' + sockets().first()));
        WindowInstance later(m_settings, m_runtime);
        QSignalSpy answered(&later, &WindowInstance::askAnswered);
        later.askFirstToComeForward();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, waitMs);
        QCOMPARE(answered.first().first().toBool(), false);
    }

    // The exit code is 1 only where the operator wants the window forward and it can't be reached;
    // quitting gives 0.
    void theOfferDoesWhatTheOperatorChose_data()
    {
        QTest::addColumn<bool>("bringForward");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("bring it forward") << true << true << 0;
        QTest::newRow("quit") << false << true << 0;
        QTest::newRow("bring forward one that does not answer") << true << false << 1;
    }

    void theOfferDoesWhatTheOperatorChose()
    {
        QFETCH(bool, bringForward);
        QFETCH(bool, reachable);
        QFETCH(int, exitCode);
        WindowInstance first(m_settings, m_runtime);
        if (!reachable)
            QVERIFY(QFile::remove(m_runtime + u'/' + sockets().first()));
        QSignalSpy asked(&first, &WindowInstance::comeForwardAsked);
        WindowInstance later(m_settings, m_runtime);
        QStringList askedAbout;
        int toldUnreachable = 0;
        // The results are compared as soon as this returns, with no further waiting, so the offer
        // has to see the request through to its answer before it returns.
        const int status = AnotherWindowOffer::offer(
            later, m_settings,
            [&](const QString& settingsFile) {
                askedAbout << settingsFile;
                return bringForward ? AnotherWindowOffer::Choice::BringForward
                                    : AnotherWindowOffer::Choice::Quit;
            },
            [&] { ++toldUnreachable; });
        QCOMPARE(status, exitCode);
        QCOMPARE(askedAbout, QStringList{m_settings});
        // For the third row, true and false give no request heard, one unreachable notice and
        // status 1; for "quit" both counts stay 0.
        QCOMPARE(asked.count(), bringForward && reachable ? 1 : 0);
        QCOMPARE(toldUnreachable, bringForward && !reachable ? 1 : 0);
    }

    void theWindowComesForwardRestored()
    {
        const WindowDesk desk({});
        MainWindow window(desk.dependencies());
        window.showMinimized();
        // Window state changes can arrive through the event loop, so they are polled for; without
        // this wait the restore could be checked on a window that was never minimised.
        QTRY_VERIFY(window.isMinimized());
        window.comeForward();
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QTRY_VERIFY(window.isActiveWindow());
    }

    // The real program's window, started on settings of its own: a later start in this process finds it
    // and brings it forward; killed outright, its claim ends with it.
    void theProgramsWindowIsFoundAndItsClaimEndsWithIt()
    {
        const QString home = m_scratch.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These variables lead the program to the scratch folder for its settings and to m_runtime
        // for its socket, so instances made here meet it. The offscreen platform spares it a
        // display.
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_scratch.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VANTREL_APP_EXECUTABLE), QStringList());
        QVERIFY(program.waitForStarted());
        // A started process may not have made its claim yet; its socket appearing shows that it
        // has got that far.
        QTRY_COMPARE_WITH_TIMEOUT(sockets().size(), 1, waitMs);
        // Where QSettings keeps an application's own settings on Linux.
        ApplicationIdentity::applyNames();
        // Must come out as the path the program itself works out, which is why the names are
        // applied first. With a different path, the later instance would count as first and the
        // check below would fail.
        const QString settings = m_scratch.path() + QStringLiteral("/config/") +
                                 QCoreApplication::organizationName() + u'/' +
                                 QCoreApplication::applicationName() + QStringLiteral(".conf");

        {
            WindowInstance later(settings, m_runtime);
            QVERIFY(!later.isFirst());
            QSignalSpy answered(&later, &WindowInstance::askAnswered);
            later.askFirstToComeForward();
            QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, waitMs);
            QCOMPARE(answered.first().first().toBool(), true);
        }
        // Being asked to come forward must not have ended the program, or the kill below would
        // prove nothing.
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(waitMs));
        // Its socket is left behind, but the lock went with the process.
        QCOMPARE(sockets().size(), 1);
        // Starts with the dead program's socket file still in the folder. The request answered
        // below shows that the new first can be reached in spite of it.
        WindowInstance next(settings, m_runtime);
        QVERIFY(next.isFirst());
        WindowInstance after(settings, m_runtime);
        QSignalSpy answered(&after, &WindowInstance::askAnswered);
        QSignalSpy asked(&next, &WindowInstance::comeForwardAsked);
        after.askFirstToComeForward();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, waitMs);
        QCOMPARE(answered.first().first().toBool(), true);
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_MAIN(WindowInstanceTest)
#include "tst_WindowInstance.moc"
