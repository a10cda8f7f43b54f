#include "FakeHome.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ShellQuoting.h"
#include "exec/ShellRunner.h"

#include <QFileInfo>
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
        QTest::qWait(100);
        QVERIFY(!exited);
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
        const QString line = QStringLiteral("cd %1 && printf '%s' %2")
                                 .arg(shellQuoted(scratch.path()), shellQuoted(word));
        shell.runShellCommand(line, ShellRunner::OutputMode::Streamed, [&](int s) { status = s; }, {});
        QTRY_VERIFY(status);
        QCOMPARE(*status, 0);
        QCOMPARE(m_state.consoleOutput(), word.isEmpty() ? QString() : word + u'\n');
        QVERIFY(!QFileInfo::exists(scratch.path() + QStringLiteral("/pwned")));
    }
};

QTEST_GUILESS_MAIN(ShellRunnerTest)
#include "tst_ShellRunner.moc"
