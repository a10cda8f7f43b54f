/*
 * Runs small bash scripts through ProcessRun and checks the text, the lines and the outcome it
 * delivers, and that no process outlives it. runToEnd serves tests that only need the result: it
 * connects to the signals, starts the run and keeps the event loop going until the outcome is
 * there. Tests that act in the middle of a run connect to the signals themselves and first wait
 * for a sign from the script, such as the grandchild's pid. Where a process is checked right after
 * the outcome without polling, the rule tested is that the session is cleared before the outcome
 * is reported.
 */
#include "ProcessProbe.h"
#include "exec/ProcessRun.h"
#include "exec/ProcessSession.h"
#include "exec/SessionTermination.h"
#include "exec/ToolCommands.h"
#include "exec/ToolResult.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

using namespace std::chrono_literals;

namespace {

using Kind = RunOutcome::Kind;
using Limit = RunOutcome::Limit;

// A stand-in tool as a bash line, ended quickly when it is being ended.
ProcessRun::Command script(const QString& body)
{
    return ToolCommands::shell(body);
}

// The grandchild every upload tool can leave behind: in a process group of its own, deaf to
// SIGTERM, holding the output pipe open. It prints its pid so the test can look for it.
const QString stubbornGrandchild = QStringLiteral(
    "perl -e '$| = 1; setpgrp(0, 0); $SIG{TERM} = \"IGNORE\"; print \"grandchild $$\\n\"; sleep 1000' &\n"
    "echo tool started\n"
    "sleep 1000\n");

// What one run delivered. The two texts are kept by channel, while the lines of both channels go
// into one list in the order they arrive.
struct Finished
{
    // Empty until the run reports its end, which is what runToEnd polls for.
    std::optional<RunOutcome> outcome;
    QString output;
    QString error;
    QList<FramedLine> lines;
};

} // namespace

class ProcessRunTest : public QObject
{
    Q_OBJECT

    // Starts `run`, collecting what it delivers, and waits for its outcome.
    static Finished runToEnd(ProcessRun& run, int timeoutMs = 20000)
    {
        Finished finished;
        QObject::connect(
            &run, &ProcessRun::outputReceived, &run, [&](ProcessRun::Channel channel, const QString& text) {
                (channel == ProcessRun::Channel::StandardOutput ? finished.output : finished.error) += text;
            });
        QObject::connect(&run, &ProcessRun::lineReceived, &run,
                         [&](ProcessRun::Channel, const FramedLine& line) { finished.lines.append(line); });
        QObject::connect(&run, &ProcessRun::finished, &run,
                         [&](const RunOutcome& outcome) { finished.outcome = outcome; });
        run.start();
        // The QTRY macro contains a plain return, which does not compile in a function that
        // returns a value, so it sits in a lambda called on the spot. After a timeout the test is
        // marked as failed, but this function goes on and returns an empty outcome.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(finished.outcome.has_value(), timeoutMs); }();
        return finished;
    }

    // The most memory this process has held so far (VmHWM).
    static qint64 peakMemoryKiB()
    {
        // The kernel's own account of this process, found on Linux only. Where it cannot be read
        // the result is 0.
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // A line such as "VmHWM:   51200 kB" loses its first six characters and the blanks,
            // and the first word left is 51200.
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return 0;
    }

    // Waits until the stand-in's grandchild has said its pid.
    static pid_t waitForGrandchild(const QString& output)
    {
        // Looks once at the output gathered so far and gives 0 while the pid is not in it; the
        // callers poll it with QTRY_VERIFY until it differs from 0.
        static const QRegularExpression pattern(QStringLiteral("grandchild (\\d+)"));
        const QRegularExpressionMatch match = pattern.match(output);
        return match.hasMatch() ? pid_t(match.captured(1).toInt()) : 0;
    }

private Q_SLOTS:
    // Makes this process the one that orphans are handed to before any run starts.
    // whatLeftTheSessionEndsWithTheRun depends on it.
    void initTestCase()
    {
        // As the program does at its start.
        QVERIFY(ProcessSession::adoptOrphans());
    }

    // Called before each test and each data row. Qt forgets the pattern when a test function ends,
    // so it is set anew here.
    void init()
    {
        // A run that is dropped must end its processes itself, never leave it to QProcess.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process")));
    }

    void endsWithOneOutcome_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");

        QTest::newRow("success") << "echo out; echo err >&2" << RunOutcome{} << "out\n"
                                 << "err\n";
        // In an outcome the number after the kind is the exit code for Failed and the signal's
        // number for Signalled; a default RunOutcome stands for plain success.
        QTest::newRow("exit code") << "echo partial; exit 2" << RunOutcome{Kind::Failed, 2, Limit::None, {}}
                                   << "partial\n"
                                   << "";
        QTest::newRow("exit 255") << "exit 255" << RunOutcome{Kind::Failed, 255, Limit::None, {}} << ""
                                  << "";
        // $$ is the shell's own pid, so the tool itself dies by the signal; what it had printed
        // before must still arrive.
        QTest::newRow("killed by a signal")
            << "echo started; kill -KILL $$" << RunOutcome{Kind::Signalled, SIGKILL, Limit::None, {}}
            << "started\n"
            << "";
        QTest::newRow("ended by SIGTERM")
            << "kill -TERM $$" << RunOutcome{Kind::Signalled, SIGTERM, Limit::None, {}} << ""
            << "";
        // In UTF-8 é is the two bytes C3 A9. The first arrives alone and must be held back until
        // the second follows 0.3 seconds later.
        QTest::newRow("character split across two reads is joined")
            << "printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ready\\n'" << RunOutcome{} << "café ready\n"
            << "";
        // FF occurs nowhere in UTF-8, so it is replaced, and the text after it goes on as before.
        QTest::newRow("invalid byte becomes a replacement character")
            << "printf 'ab\\xffcd\\n' >&2" << RunOutcome{} << ""
            << "ab\uFFFDcd\n";
        // E2 82 begins a character of three bytes whose last never comes. Only the end of the
        // stream settles that, and both bytes together become one replacement character.
        QTest::newRow("sequence cut off by the end of the stream")
            << "printf 'done\\xe2\\x82'" << RunOutcome{} << "done\uFFFD"
            << "";
    }

    void endsWithOneOutcome()
    {
        QFETCH(QString, body);
        QFETCH(RunOutcome, outcome);
        QFETCH(QString, output);
        QFETCH(QString, error);
        ProcessRun run(script(body));
        QSignalSpy finishedSpy(&run, &ProcessRun::finished);
        const Finished finished = runToEnd(run);
        QCOMPARE(*finished.outcome, outcome);
        QCOMPARE(finished.output, output);
        QCOMPARE(finished.error, error);
        // Leaves the event loop 50 ms more in which a second outcome would show up.
        QTest::qWait(50);
        QCOMPARE(finishedSpy.count(), 1);
    }

    void aMissingProgramCannotStart()
    {
        // The braces hold the program, its arguments, the working folder and the environment.
        ProcessRun run({QStringLiteral("/nonexistent/arduino-cli"), {}, {}, {}});
        const Finished finished = runToEnd(run);
        QCOMPARE(finished.outcome->kind, Kind::FailedToStart);
        QVERIFY2(finished.outcome->reason.contains(QStringLiteral("No such file")),
                 qPrintable(finished.outcome->reason));
    }

    void framesLinesAsTheyArrive()
    {
        // Progress redrawn with a lone CR, a CRLF split across two writes, a character split too.
        ProcessRun run(script(QStringLiteral(
            "printf '\\r10%%'; sleep 0.2; printf '\\r20%%\\r'; sleep 0.2; "
            "printf '\\ncaf\\xc3'; sleep 0.2; printf '\\xa9\\r'; sleep 0.2; printf '\\nend'")));
        const Finished finished = runToEnd(run);
        // The first CR ends an empty line. The CR after 20% stays undecided until the next write
        // brings the LF, and the two then count as one break; the same happens after café. The
        // last word has no break at all and is ended by the stream.
        const QList<FramedLine> expected{{QString(), FramedLine::End::Redraw},
                                         {QStringLiteral("10%"), FramedLine::End::Redraw},
                                         {QStringLiteral("20%"), FramedLine::End::LineBreak},
                                         {QStringLiteral("café"), FramedLine::End::LineBreak},
                                         {QStringLiteral("end"), FramedLine::End::EndOfStream}};
        QCOMPARE(finished.lines, expected);
    }

    void whatLeftTheSessionEndsWithTheRun()
    {
        // A session of its own and, once the tool has exited, no parent either: only the run's mark
        // and this program as its subreaper tell whose it is.
        ProcessRun run(
            script(QStringLiteral("setsid perl -e '$| = 1; print \"grandchild $$\\n\"; sleep 1000' &\n"
                                  "sleep 0.5; echo tool done")));
        const Finished finished = runToEnd(run);
        QCOMPARE(finished.outcome->kind, Kind::Succeeded);
        const pid_t grandchild = waitForGrandchild(finished.output);
        QVERIFY(grandchild > 0);
        // Not polled: the grandchild must be gone already when the outcome is reported, although
        // it had left the session and the tool itself succeeded.
        QVERIFY(!isAlive(grandchild));
    }

    void aToolEndedByASignalIsSaidToBe_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");

        QTest::newRow("silent") << "kill -SEGV $$"
                                << "Command ended by signal 11 (Segmentation fault)";
        QTest::newRow("after its own words")
            << "echo 'avrdude: writing' >&2; kill -SEGV $$"
            << "avrdude: writing\nCommand ended by signal 11 (Segmentation fault)";
        // Signal 11 and exit code 11 share their number, so only the kind of the outcome can tell
        // them apart.
        QTest::newRow("an exit code is still one") << "exit 11"
                                                   << "Command failed with exit code 11";
    }

    void aToolEndedByASignalIsSaidToBe()
    {
        QFETCH(QString, body);
        QFETCH(QString, error);
        ProcessRun run(script(body));
        // Asked for before the start, because ToolResult puts the tool's own words in front of the
        // sentence about its end and needs the output kept for that.
        run.keepOutput(1000);
        const Finished finished = runToEnd(run);
        QCOMPARE(ToolResult::of(run, *finished.outcome).error, error);
    }

    void aLineWithoutALineFeedComesInBoundedPieces()
    {
        // 64 MiB and no line feed: the framer holds a piece at a time, never the whole line.
        constexpr qsizetype length = 64 * 1024 * 1024;
        ProcessRun run(script(QStringLiteral("head -c %1 /dev/zero | tr '\\0' 'a'").arg(length)));
        qsizetype total = 0;
        qsizetype longest = 0;
        qsizetype continued = 0;
        bool allLetters = true;
        std::optional<FramedLine::End> lastEnd;
        // Only sums are kept here, and runToEnd is not used, because gathering the text would
        // itself take the memory this test measures.
        connect(&run, &ProcessRun::lineReceived, &run, [&](ProcessRun::Channel, const FramedLine& line) {
            total += line.text.size();
            longest = std::max(longest, line.text.size());
            continued += line.end == FramedLine::End::Continued ? 1 : 0;
            allLetters = allLetters && line.text.count(u'a') == line.text.size();
            lastEnd = line.end;
        });
        std::optional<RunOutcome> outcome;
        connect(&run, &ProcessRun::finished, &run, [&](const RunOutcome& ended) { outcome = ended; });
        // The peak of a process never falls, so what earlier tests used is taken off by comparing
        // with this value.
        const qint64 peakBefore = peakMemoryKiB();
        run.start();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        QCOMPARE(total, length);
        QVERIFY(allLetters);
        QCOMPARE(longest, LineFramer::defaultPieceLength);
        // The length is a multiple of the piece length, so all pieces are full and all but the
        // last are Continued. With pieces of 4, for example, 8 letters would give one Continued
        // piece and one ended by the stream.
        QCOMPARE(continued, length / LineFramer::defaultPieceLength - 1);
        QCOMPARE(lastEnd, FramedLine::End::EndOfStream);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The whole line held once would be 128 MiB of UTF-16; the sanitizers keep freed memory a while.
        QCOMPARE_LT(peakMemoryKiB() - peakBefore, 48 * 1024);
#endif
    }

    void everythingWrittenBeforeExitArrivesBeforeTheOutcome()
    {
        // 4 MB in one burst right before exit: the pipes still hold most of it when the tool ends.
        ProcessRun run(script(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' 'x'; exit 3")));
        const Finished finished = runToEnd(run);
        QCOMPARE(finished.output.size(), 4000000);
        QCOMPARE(finished.outcome->kind, Kind::Failed);
    }

    void argumentsArriveAsOneWordEachInTheChosenFolderAndEnvironment()
    {
        QTemporaryDir folder;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ONLY_THIS"), QStringLiteral("set"));
        // printf repeats its format for each word, so each argument shows up in brackets of its
        // own. The word "tool" becomes $0 and is not counted among the arguments.
        ProcessRun run(
            {QStringLiteral("/bin/bash"),
             {QStringLiteral("-c"),
              QStringLiteral("printf '<%s>' \"$#\" \"$@\" \"$PWD\" \"$ONLY_THIS\" \"${HOME-unset}\""),
              QStringLiteral("tool"), QStringLiteral("it's \"v2\".hex"), QStringLiteral("$(touch pwned)"),
              QString()},
             folder.path(),
             environment});
        const Finished finished = runToEnd(run);
        // Three arguments arrive: the quotes are untouched, $(...) is not carried out and the
        // empty one is kept as <>. HOME is unset because the given environment replaces the
        // inherited one instead of adding to it.
        QCOMPARE(finished.output,
                 QStringLiteral("<3><it's \"v2\".hex><$(touch pwned)><><%1><set><unset>").arg(folder.path()));
        // The file would exist if a shell had expanded the second argument on the way.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("pwned"))));
    }

    void runsDoNotBlockTheGuiThread()
    {
        ProcessRun run(script(QStringLiteral("sleep 1")));
        QElapsedTimer timer;
        timer.start();
        run.start();
        // The script sleeps for a second, so a start that waited for the tool would exceed this
        // limit.
        QVERIFY(timer.elapsed() < 500);
        // Connecting after the start is early enough, as the script is still asleep.
        QSignalSpy finished(&run, &ProcessRun::finished);
        QVERIFY(finished.wait(10000));
    }

    // The tool, and whatever it started, are gone after each way of ending a run early.
    void cancelEndsTheWholeSession()
    {
        // The three limits are the longest silence, the longest time in all, and the grace between
        // asking the processes to end and killing them. An empty one is switched off.
        ProcessRun run(script(stubbornGrandchild), {std::nullopt, std::nullopt, 300ms});
        Finished finished;
        connect(&run, &ProcessRun::outputReceived, &run,
                [&](ProcessRun::Channel, const QString& text) { finished.output += text; });
        connect(&run, &ProcessRun::finished, &run,
                [&](const RunOutcome& outcome) { finished.outcome = outcome; });
        run.start();
        // Cancelling any earlier could end the tool before the grandchild exists, and the checks
        // below would have nothing to look for.
        QTRY_VERIFY(waitForGrandchild(finished.output) != 0);
        const pid_t grandchild = waitForGrandchild(finished.output);
        // Read while the run is still going, as the session is looked up once more after its end.
        const pid_t session = pid_t(run.sessionId());
        QVERIFY(isAlive(grandchild));

        run.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(finished.outcome.has_value(), 10000);
        QCOMPARE(finished.outcome->kind, Kind::Cancelled);
        QVERIFY(!isAlive(grandchild));
        // The grandchild has its own process group but is still in the tool's session, so a signal
        // to the tool's group alone would miss it. The session must be empty by now.
        QVERIFY(ProcessSession::members(session).isEmpty());
    }

    void watchdogEndsASilentRunAndItsSession()
    {
        ProcessRun run(script(stubbornGrandchild), {400ms, std::nullopt, 300ms});
        QElapsedTimer timer;
        timer.start();
        const Finished finished = runToEnd(run);
        QCOMPARE(finished.outcome->kind, Kind::TimedOut);
        QCOMPARE(finished.outcome->limit, Limit::Silence);
        // Guards the lower side too: the run must not be ended before the silence limit has
        // passed.
        QVERIFY2(timer.elapsed() >= 400, qPrintable(QString::number(timer.elapsed())));
        const pid_t grandchild = waitForGrandchild(finished.output);
        QVERIFY(grandchild != 0);
        QVERIFY(!isAlive(grandchild));
    }

    void watchdogLetsAToolThatKeepsPrintingFinish()
    {
        // Silent for less than the limit each time, but longer than the limit in all.
        ProcessRun run(script(QStringLiteral("for i in 1 2 3 4 5 6 7 8; do echo $i; sleep 0.15; done")),
                       {500ms, std::nullopt});
        const Finished finished = runToEnd(run);
        QCOMPARE(*finished.outcome, RunOutcome{});
        QCOMPARE(finished.output, QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n"));
    }

    void watchdogEndsARunThatTakesTooLongInAll()
    {
        // A tick comes about every 50 ms, so the silence limit of 1000 ms is not reached and only
        // the total of 600 ms can end the run.
        ProcessRun run(script(QStringLiteral("while true; do echo tick; sleep 0.05; done")), {1000ms, 600ms});
        const Finished finished = runToEnd(run);
        QCOMPARE(finished.outcome->kind, Kind::TimedOut);
        QCOMPARE(finished.outcome->limit, Limit::Total);
    }

    void aToolDeafToSigtermIsKilledAfterTheGrace()
    {
        ProcessRun run(script(QStringLiteral("trap '' TERM; echo ready; while true; do sleep 0.05; done")),
                       {std::nullopt, std::nullopt, 300ms});
        Finished finished;
        connect(&run, &ProcessRun::outputReceived, &run,
                [&](ProcessRun::Channel, const QString& text) { finished.output += text; });
        connect(&run, &ProcessRun::finished, &run,
                [&](const RunOutcome& outcome) { finished.outcome = outcome; });
        run.start();
        // The script says "ready" after its trap is set. Cancelled before that, it would simply
        // die of SIGTERM and the grace would go untested.
        QTRY_VERIFY(finished.output.contains(QStringLiteral("ready")));
        QElapsedTimer timer;
        timer.start();
        run.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(finished.outcome.has_value(), 10000);
        QCOMPARE(finished.outcome->kind, Kind::Cancelled);
        // Slightly less than the 300 ms of grace, which leaves room for the timers' inexactness; a
        // kill without any grace would come far sooner.
        QVERIFY(timer.elapsed() >= 250);
    }

    void aDroppedRunCallsNobodyAndLeavesNothingBehind()
    {
        auto run = std::make_unique<ProcessRun>(script(stubbornGrandchild),
                                                RunLimits{std::nullopt, std::nullopt, 300ms});
        QString output;
        bool calledBack = false;
        connect(run.get(), &ProcessRun::outputReceived, this,
                [&](ProcessRun::Channel, const QString& text) { output += text; });
        connect(run.get(), &ProcessRun::finished, this, [&] { calledBack = true; });
        run->start();
        QTRY_VERIFY(waitForGrandchild(output) != 0);
        const pid_t grandchild = waitForGrandchild(output);
        const pid_t session = pid_t(run->sessionId());

        QElapsedTimer timer;
        timer.start();
        // Destroys the run while its tool and the grandchild are alive. The destructor may only
        // set their end going, as the time limit below is shorter than the grace of 300 ms.
        run.reset();
        QVERIFY2(timer.elapsed() < 200, "dropping a run must not wait for its processes");
        // Polled, unlike after a cancel: the processes end later than the object, because the deaf
        // grandchild lasts until the grace is over.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessSession::members(session).isEmpty(), 10000);
        QVERIFY(!isAlive(grandchild));
        // Asked only after the processes are gone, when a late outcome would have had its chance
        // to arrive.
        QVERIFY(!calledBack);
    }

    void aTerminationDestroyedEarlyEndsItsSessionOnTheSpot()
    {
        // What happens to runs still being ended when the application quits.
        ProcessRun run(script(stubbornGrandchild), {std::nullopt, std::nullopt, 300ms});
        QString output;
        connect(&run, &ProcessRun::outputReceived, this,
                [&](ProcessRun::Channel, const QString& text) { output += text; });
        run.start();
        QTRY_VERIFY(waitForGrandchild(output) != 0);
        const pid_t grandchild = waitForGrandchild(output);
        const pid_t session = pid_t(run.sessionId());
        {
            // Started and destroyed in the same block, before the event loop runs again, so the
            // 300 ms of grace cannot pass and the destructor has to finish the job itself.
            SessionTermination termination(session, {}, nullptr, 300ms, nullptr);
            termination.start();
        }
        QVERIFY(ProcessSession::members(session).isEmpty());
        QVERIFY(!isAlive(grandchild));
        QSignalSpy finished(&run, &ProcessRun::finished);
        // The run was not cancelled and knows nothing of the termination; it must notice by itself
        // that its tool has ended and still report an outcome.
        QVERIFY(finished.wait(5000));
    }

    void finishedHandlerMayDeleteTheRun()
    {
        auto* run = new ProcessRun(script(QStringLiteral("echo bye")));
        bool done = false;
        connect(run, &ProcessRun::finished, this, [&](const RunOutcome&) {
            // Deletes the sender inside its own signal. This works only as long as the run touches
            // none of its members after emitting finished.
            delete run;
            done = true;
        });
        run->start();
        QTRY_VERIFY(done);
    }
};

// A QCoreApplication is enough here: the runs need an event loop but no window.
QTEST_GUILESS_MAIN(ProcessRunTest)
#include "tst_ProcessRun.moc"
