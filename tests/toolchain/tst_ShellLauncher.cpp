/*
 * Runs real bash command lines through the shell launcher and checks the text that reaches the
 * console and the outcome reported. The tests share one transcript, which run() empties before it
 * starts a command and leaves filled when it returns, so a test reads it after run() and before
 * the next one. The cases cover output order, UTF-8 decoding, a large last burst, a missing shell
 * and the quoting of words.
 */
#include "FakeHome.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "exec/ShellQuoting.h"
#include "toolchain/ShellLauncher.h"

#include <QFileInfo>
#include <QTest>

class ShellLauncherTest : public QObject
{
    Q_OBJECT

    ConsoleTranscript m_transcript;
    // Built from the transcript, so it has to stay declared after it.
    ConsoleLog m_console{m_transcript};

    // Runs `commandLine` and waits for its outcome; the console holds what it streamed.
    RunOutcome run(const QString& commandLine, const QString& shellPath = QStringLiteral("/bin/bash"))
    {
        m_transcript.setConsoleOutput(QString());
        const ShellLauncher shell(m_console, shellPath);
        std::optional<RunOutcome> outcome;
        // The outcome is connected to after start() has returned, so it has to arrive later, from
        // the event loop, even when the shell cannot be started.
        const std::unique_ptr<ProcessRun> run = shell.start(commandLine, {});
        connect(run.get(), &ProcessRun::finished, this, [&](const RunOutcome& o) { outcome = o; });
        // On a timeout the macro leaves its function with a bare return, which a function
        // returning a value does not allow. The lambda takes that return, and the line below then
        // supplies a start failure as the outcome.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000); }();
        return outcome.value_or(RunOutcome{RunOutcome::Kind::FailedToStart, 0, RunOutcome::Limit::None, {}});
    }

private Q_SLOTS:
    void streamsRawOutputAndReportsTheStatus()
    {
        // The two streams are separate pipes with no order between them; the pauses let one write
        // be read before the next is made.
        const RunOutcome outcome =
            run(QStringLiteral("echo out; sleep 0.2; echo err >&2; sleep 0.2; printf '\\r\\n'; exit 7"));
        QCOMPARE(outcome.kind, RunOutcome::Kind::Failed);
        QCOMPARE(outcome.status(), 7);
        // The "\r\n" at the end is an empty line of its own, as on a terminal.
        QCOMPARE(m_transcript.consoleOutput(), QStringLiteral("out\nerr\n\n"));
    }

    // What a command writes in pieces reads as one line, with a line break only where the line ends.
    void aLineWrittenACharacterAtATimeIsOneLine()
    {
        const RunOutcome outcome = run(QStringLiteral(
            "msg='curl: (6) Could not resolve host: downloads.example.invalid'; "
            "for ((i = 0; i < ${#msg}; i++)); do printf '%s' \"${msg:i:1}\" >&2; sleep 0.01; done; "
            "printf '\\n' >&2; echo 'next line'; exit 6"));
        QCOMPARE(outcome.status(), 6);
        QCOMPARE(m_transcript.consoleOutput(),
                 QStringLiteral("curl: (6) Could not resolve host: downloads.example.invalid\nnext line\n"));
    }

    void missingShellIsAStartFailure()
    {
        const RunOutcome outcome = run(QStringLiteral("true"), QStringLiteral("/nonexistent/bash"));
        QCOMPARE(outcome.kind, RunOutcome::Kind::FailedToStart);
        QVERIFY(!outcome.reason.isEmpty());
    }

    void decodesEachStreamStatefully_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("transcript");
        // The bytes C3 A9 are one "é" in UTF-8. The pause puts them in separate reads, so the
        // first must be held back until the second comes.
        QTest::newRow("character split across two reads is joined")
            << "printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ready\\n'"
            << "café ready\n";
        QTest::newRow("invalid byte becomes a replacement character") << "printf 'ab\\xffcd\\n' >&2"
                                                                      << "ab\uFFFDcd\n";
        // E2 82 begins a three-byte character. What is left at the end becomes one replacement
        // character, and the unfinished line is given a line break.
        QTest::newRow("sequence cut off by the end of the stream") << "printf 'done\\xe2\\x82'"
                                                                   << "done\uFFFD\n";
    }

    void decodesEachStreamStatefully()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, transcript);
        run(commandLine);
        QCOMPARE(m_transcript.consoleOutput(), transcript);
    }

    void everythingWrittenBeforeExitIsShownBeforeTheOutcome()
    {
        // 4 MB in one burst right before exit: the pipes still hold most of it when bash ends.
        const RunOutcome outcome = run(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' 'x'; exit 3"));
        QCOMPARE(outcome.status(), 3);
        // The exact count shows lost output as well as output passed on twice.
        QCOMPARE(m_transcript.consoleOutput().count(u'x'), 4000000);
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
        // The command first moves to the scratch folder, so a "touch pwned" that the shell carried
        // out would leave its file where the last check looks.
        const RunOutcome outcome = run(
            QStringLiteral("cd %1 && printf '%s' %2").arg(shellQuoted(scratch.path()), shellQuoted(word)));
        QCOMPARE(outcome.status(), 0);
        // printf writes no line break; the one expected is added to the unfinished line. An empty
        // word prints nothing, so nothing is added.
        QCOMPARE(m_transcript.consoleOutput(), word.isEmpty() ? QString() : word + u'\n');
        QVERIFY(!QFileInfo::exists(scratch.path() + QStringLiteral("/pwned")));
    }
};

QTEST_GUILESS_MAIN(ShellLauncherTest)
#include "tst_ShellLauncher.moc"
