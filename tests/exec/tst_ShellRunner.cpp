/*
 * Runs real bash command lines through ShellRunner and checks the console text, the exit status,
 * start failures and which callback fires. A run is asynchronous, so a test starts it and lets
 * QTRY_VERIFY spin the event loop until a lambda has set a local variable. Each test has its own
 * runner, but window state and console log are shared and keep their text, so tests that compare
 * it clear it first, except the one that runs first.
 */
#include "FakeHome.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ShellQuoting.h"
#include "exec/ShellRunner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class ShellRunnerTest : public QObject
{
    Q_OBJECT

    WindowState m_state;
    ConsoleLog m_console{m_state};

private Q_SLOTS:
    void streamsRawOutputAndReportsTheStatus()
    {
        ShellRunner shell(m_console);
        std::optional<int> status;
        // The pauses put the writes into separate reads and fix the order of stdout and stderr.
        // The last chunk is only CR LF and must add nothing, so the expected text ends after err.
        shell.runShellCommand(QStringLiteral("echo out; sleep 0.2; echo err >&2; sleep 0.2; printf '\\r\\n'; exit 7"),
                              ShellRunner::OutputMode::Streamed, [&](int s) { status = s; },
                              [](const QString&) { QFAIL("bash did not start"); });
        QTRY_VERIFY(status);
        QCOMPARE(*status, 7);
        QCOMPARE(m_state.consoleOutput(), QStringLiteral("out\nerr\n"));
    }

    void notCapturedOutputNeverReachesTheConsole()
    {
        m_state.setConsoleOutput(QString());
        ShellRunner shell(m_console);
        bool exited = false;
        // Both streams get text: echo writes to stdout, and mkdir fails under /proc and complains
        // on stderr.
        shell.runShellCommand(QStringLiteral("echo hidden; mkdir /proc/impossible"),
                              ShellRunner::OutputMode::NotCaptured, [&](int) { exited = true; }, {});
        QTRY_VERIFY(exited);
        QVERIFY(m_state.consoleOutput().isEmpty());
    }

    void missingShellIsAStartFailure()
    {
        ShellRunner shell(m_console, QStringLiteral("/nonexistent/bash"));
        std::optional<QString> failure;
        bool exited = false;
        shell.runShellCommand(QStringLiteral("true"), ShellRunner::OutputMode::Streamed, [&](int) { exited = true; },
                              [&](const QString& d) { failure = d; });
        QTRY_VERIFY(failure);
        QVERIFY(!failure->isEmpty());
        // Gives a wrongly sent exit callback time to arrive before the flag is checked.
        QTest::qWait(100);
        QVERIFY(!exited);
    }

    void decodesEachStreamStatefully_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("transcript");
        // The doubled backslash leaves \xc3 for bash's printf to turn into a byte. C3 A9 is é: the
        // first read shows caf, the console ends that chunk with a line break, and the held C3
        // joins A9 in the second read.
        QTest::newRow("character split across two reads is joined")
            << "printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ready\\n'" << "caf\né ready\n";
        QTest::newRow("invalid byte becomes a replacement character")
            << "printf 'ab\\xffcd\\n' >&2" << "ab\uFFFDcd\n";
        // E2 82 begins a three-byte character. Both bytes are held until the stream ends and then
        // come out as one U+FFFD, in a chunk of its own.
        QTest::newRow("sequence cut off by the end of the stream")
            << "printf 'done\\xe2\\x82'" << "done\n\uFFFD\n";
    }

    void decodesEachStreamStatefully()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, transcript);
        m_state.setConsoleOutput(QString());
        ShellRunner shell(m_console);
        bool exited = false;
        shell.runShellCommand(commandLine, ShellRunner::OutputMode::Streamed, [&](int) { exited = true; }, {});
        QTRY_VERIFY(exited);
        QCOMPARE(m_state.consoleOutput(), transcript);
    }

    void everythingWrittenBeforeExitIsShownBeforeTheExitContinuation()
    {
        m_state.setConsoleOutput(QString());
        ShellRunner shell(m_console);
        std::optional<int> status;
        qsizetype shownAtExit = 0;
        // 4 MB in one burst right before exit: the pipes still hold most of it when bash ends.
        shell.runShellCommand(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' 'x'; exit 3"),
                              ShellRunner::OutputMode::Streamed,
                              [&](int s) {
                                  status = s;
                                  // Counted inside the callback, so text shown after it would be
                                  // missing from the total. Counting only x ignores line breaks
                                  // the console puts between chunks.
                                  shownAtExit = m_state.consoleOutput().count(u'x');
                              },
                              {});
        QTRY_VERIFY_WITH_TIMEOUT(status, 20000);
        QCOMPARE(*status, 3);
        QCOMPARE(shownAtExit, 4000000);
    }

    void runsDoNotBlockTheGuiThread()
    {
        ShellRunner shell(m_console);
        bool exited = false;
        QElapsedTimer timer;
        timer.start();
        shell.runShellCommand(QStringLiteral("sleep 1"), ShellRunner::OutputMode::NotCaptured,
                              [&](int) { exited = true; }, {});
        QVERIFY(timer.elapsed() < 500);
        QVERIFY(!exited);
        QTRY_VERIFY_WITH_TIMEOUT(exited, 10000);
    }

    void aRunEndedWithItsRunnerCallsNothingBack()
    {
        auto shell = std::make_unique<ShellRunner>(m_console);
        bool calledBack = false;
        shell->runShellCommand(QStringLiteral("sleep 30"), ShellRunner::OutputMode::Streamed,
                               [&](int) { calledBack = true; }, [&](const QString&) { calledBack = true; });
        QTest::qWait(200);
        // Must be set before reset(), which destroys a running QProcess and makes Qt warn. The
        // test also fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Destroyed while process")));
        shell.reset();
        QTest::qWait(100);
        QVERIFY(!calledBack);
    }

    void signalEndIsReportedAsItsNumber()
    {
        ShellRunner shell(m_console);
        std::optional<int> status;
        // bash replaces $$ with its own process id and so ends itself with SIGTERM. The status is
        // the plain signal number 15, not the 128 + 15 = 143 a shell would show.
        shell.runShellCommand(QStringLiteral("kill -TERM $$"), ShellRunner::OutputMode::Streamed,
                              [&](int s) { status = s; }, {});
        QTRY_VERIFY(status);
        QCOMPARE(*status, 15);
    }

    void quotingKeepsAWordWhole_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("plain") << "/home/operator/bin";
        QTest::newRow("blank") << "/home/my operator/bin";
        QTest::newRow("single quote") << "/home/o'brien/bin";
        QTest::newRow("command substitution") << "/home/$(touch pwned)/bin";
        QTest::newRow("backtick and semicolon") << "/home/`touch pwned`;touch pwned/bin";
        QTest::newRow("empty") << "";
    }

    void quotingKeepsAWordWhole()
    {
        QFETCH(QString, word);
        FakeHome scratch;
        ShellRunner shell(m_console);
        m_state.setConsoleOutput(QString());
        std::optional<int> status;
        // The cd makes a touch that slips out of its quotes create its file in the scratch folder,
        // where the last check looks. Because of &&, status 0 also proves the cd worked.
        const QString line = QStringLiteral("cd %1 && printf '%s' %2")
                                 .arg(shellQuoted(scratch.path()), shellQuoted(word));
        shell.runShellCommand(line, ShellRunner::OutputMode::Streamed, [&](int s) { status = s; }, {});
        QTRY_VERIFY(status);
        QCOMPARE(*status, 0);
        // printf '%s' writes no line end, so the one expected here is added by the console. An
        // empty word produces no output, hence no line break either.
        QCOMPARE(m_state.consoleOutput(), word.isEmpty() ? QString() : word + u'\n');
        QVERIFY(!QFileInfo::exists(scratch.path() + QStringLiteral("/pwned")));
    }
};

QTEST_GUILESS_MAIN(ShellRunnerTest)
#include "tst_ShellRunner.moc"
