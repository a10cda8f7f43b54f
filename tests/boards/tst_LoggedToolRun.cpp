#include "ConsoleStreamCases.h"
#include "EnvironmentGuards.h"
#include "FakeHome.h"
#include "Transcript.h"
#include "boards/LoggedToolRun.h"
#include "core/ConsoleLog.h"
#include "core/ConsoleTranscript.h"
#include "exec/ToolLocation.h"
#include "exec/ToolResult.h"

#include <QTest>

namespace {

// A bash word that is `text` exactly, line breaks and quotes included.
QString bashWord(const QString& text)
{
    // Uses bash's $'...' quoting, in which a backslash escapes. Quotes and backslashes get one in
    // front, and line breaks become \r or \n, so the command stays on one line: it's followed by a
    // carriage return turns into $'it\'s\r'.
    QString word = QStringLiteral("$'");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            word += u'\\' + QString(c);
        else if (c == u'\r')
            word += QStringLiteral("\\r");
        else if (c == u'\n')
            word += QStringLiteral("\\n");
        else
            word += c;
    }
    return word + u'\'';
}

// A stand-in that writes `chunks` to `stream` ("" or ">&2") one at a time, pausing between them.
QString writingInPieces(const QStringList& chunks, const QString& stream = QString())
{
    // The pieces "a" and "b" become printf '%s' $'a' ; sleep 0.3; printf '%s' $'b', with no pause
    // after the last. Both values go into a single arg() call, so a piece that contains %1 or %2
    // is not filled in a second time.
    QStringList commands;
    for (const QString& chunk : chunks)
        commands << QStringLiteral("printf '%s' %1 %2").arg(bashWord(chunk), stream);
    return commands.join(QStringLiteral("; sleep 0.3; "));
}

// What run() hands back. The outcome stays empty if the tool did not finish in time. The console
// text is a snapshot taken inside the finished handler, so it shows what had been logged by then
// and not what came later.
struct Result
{
    std::optional<RunOutcome> outcome;
    ToolResult tool;
    QString consoleAtCompletion;
};

} // namespace

class LoggedToolRunTest : public QObject
{
    Q_OBJECT

    // Runs the stand-in tool (written from `body`) and waits for its outcome.
    Result run(const QString& body, const QStringList& arguments = {})
    {
        FakeHome home;
        home.writeTool(body);
        m_state.setConsoleOutput(QString());
        // Declared before the run, so it is destroyed after it; the handler writes into it by
        // reference.
        Result result;
        const std::unique_ptr<ProcessRun> run = startLoggedToolRun(arguments, {}, m_console);
        connect(run.get(), &ProcessRun::finished, this, [&](const RunOutcome& outcome) {
            result.outcome = outcome;
            result.tool = ToolResult::of(*run, outcome);
            result.consoleAtCompletion = m_state.consoleOutput();
        });
        // The macro returns without a value when it fails, which a function returning Result does
        // not allow. The lambda gives it a void function to return from, and after a timeout the
        // incomplete result is still handed back.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.outcome.has_value(), 20000); }();
        return result;
    }

    // The transcript has to be declared before the console that refers to it.
    ConsoleTranscript m_state;
    ConsoleLog m_console{m_state};

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void locatesTheToolInTheHomeFolderAtEveryUse()
    {
        const FakeHome first;
        QCOMPARE(ToolLocation::arduinoCliPath(), first.path() + QStringLiteral("/bin/arduino-cli"));
        // The first home still exists here, so the path must follow the newest one and must not be
        // remembered from the earlier call.
        const FakeHome second(QStringLiteral("operator"));
        QCOMPARE(ToolLocation::arduinoCliPath(), second.path() + QStringLiteral("/bin/arduino-cli"));
        QCOMPARE(ToolLocation::binFolderPath(), second.path() + QStringLiteral("/bin"));
    }

    void results_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error"); // "<none>" for an absent error
        QTest::addColumn<QString>("transcript");
        const QString none = QStringLiteral("<none>");

        // The pause lets the lines arrive in separate reads, and each gets its own timestamp.
        QTest::newRow("lines on stdout, exit 0") << "echo 'first line'; sleep 0.3; echo 'second line'"
                                                 << "first line\nsecond line\n"
                                                 << none << "[T] first line\n[T] second line\n";
        // With nothing on standard error, the exit code supplies the error text.
        QTest::newRow("exit 2 without stderr") << "echo partial; exit 2"
                                               << "partial\n"
                                               << "Command failed with exit code 2"
                                               << "[T] partial\n";
        QTest::newRow("exit 1 with multi-line stderr returned exactly")
            << "printf 'Error: bad\\n  worse\\n' >&2; exit 1"
            << ""
            << "Error: bad\n  worse\n"
            << "[T] Error: bad\n  worse\n";
        // The exit code decides whether there is an error. Text on standard error after a success
        // is logged but does not become one.
        QTest::newRow("stderr on success is shown, not reported") << "echo 'warning: old index' >&2; exit 0"
                                                                  << "" << none << "[T] warning: old index\n";
        // The é is the two bytes C3 A9, and the first read ends between them. The decoder has to
        // keep C3 until A9 arrives, or two replacement characters would appear.
        QTest::newRow("character split across two reads is joined")
            << "printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ready\\n'"
            << "café ready\n"
            << none << "[T] café ready\n";
        // E2 82 begins a three-byte character that never ends, so it becomes one replacement
        // character. The transcript closes the line although the tool did not.
        QTest::newRow("sequence cut off by the end of the stream")
            << "printf 'done\\xe2\\x82'"
            << "done\uFFFD" << none << "[T] done\uFFFD\n";
        // The collected output keeps the carriage returns and all three percentages. In the
        // transcript each redraw replaces the one before, so just the 100% line remains.
        QTest::newRow("progress redrawn at the ends of chunks")
            << "printf 'Downloading 10%%\\r'; sleep 0.3; printf 'Downloading 50%%\\r'; sleep 0.3; "
               "printf 'Downloading 100%%\\n'; sleep 0.3; echo done"
            << "Downloading 10%\rDownloading 50%\rDownloading 100%\ndone\n"
            << none << "[T] Downloading 100%\n[T] done\n";
        // $$ is the script's own shell, so the process ends by a signal and has no exit code to
        // report.
        QTest::newRow("killed by a signal") << "echo started; kill -KILL $$"
                                            << "started\n"
                                            << "Command ended by signal 9 (Killed)"
                                            << "[T] started\n";
        // 255 is the highest exit code there is and must still be reported as an ordinary exit. A
        // silent tool leaves the transcript empty.
        QTest::newRow("exit 255") << "exit 255"
                                  << ""
                                  << "Command failed with exit code 255"
                                  << "";
    }

    void results()
    {
        QFETCH(QString, body);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(QString, transcript);
        const Result result = run(body);
        QCOMPARE(result.tool.output, std::optional<QString>(output));
        QCOMPARE(result.tool.error,
                 error == QStringLiteral("<none>") ? std::nullopt : std::optional<QString>(error));
        QCOMPARE(maskTimestamps(result.consoleAtCompletion), transcript);
    }

    // What the tool writes in pieces, with pauses between them, shows as a terminal shows it.
    void streamsShowAsOnATerminal_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("transcript");
        for (const ConsoleStreamCase& row : consoleStreamCases())
            QTest::newRow(row.name) << row.chunks << row.transcript;
    }

    void streamsShowAsOnATerminal()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, transcript);
        const Result result = run(writingInPieces(chunks));
        // The raw output must equal the pieces put together: redraws are worked out for the
        // console alone and do not alter the result.
        QCOMPARE(result.tool.output, std::optional<QString>(chunks.join(QString())));
        QCOMPARE(maskTimestamps(result.consoleAtCompletion), transcript);
    }

    void aRedrawOnStandardErrorWhileStandardOutputPrints()
    {
        // The 10% line waits for a redraw on one stream when the other prints. It has to be kept
        // as a line of its own, and 90% then starts a new one. The carriage return and the line
        // feed come in separate pieces but must count as a single line end.
        const QString tool = writingInPieces({"Uploading 10%\r"}, QStringLiteral(">&2")) +
                             QStringLiteral("; sleep 0.3; echo 'stdout line'; sleep 0.3; ") +
                             writingInPieces({"Uploading 90%\r", "\n"}, QStringLiteral(">&2"));
        const Result result = run(tool);
        QCOMPARE(maskTimestamps(result.consoleAtCompletion),
                 QStringLiteral("[T] Uploading 10%\n[T] stdout line\n[T] Uploading 90%\n"));
    }

    void anEntryWhileARedrawIsPending()
    {
        FakeHome home;
        home.writeTool(writingInPieces({"Downloading 40%\r", "Downloading 41%\r\n", "done\n"}));
        m_state.setConsoleOutput(QString());
        std::optional<RunOutcome> outcome;
        const std::unique_ptr<ProcessRun> run = startLoggedToolRun({}, {}, m_console);
        connect(run.get(), &ProcessRun::finished, this, [&](const RunOutcome& o) { outcome = o; });
        // Once 40% is visible, the tool is in its pause before the next piece, and the entry below
        // goes in at that point.
        QTRY_VERIFY(m_state.consoleOutput().contains(QStringLiteral("Downloading 40%")));
        m_console.appendToConsole(QStringLiteral("Port check passed"));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        // 41% would normally redraw 40%, but another entry now stands between them, so both stay.
        // The \r\n after 41% ends the line and does not wipe it.
        QCOMPARE(
            maskTimestamps(m_state.consoleOutput()),
            QStringLiteral("[T] Downloading 40%\n[T] Port check passed\n[T] Downloading 41%\n[T] done\n"));
    }

    void missingToolIsAStartFailure()
    {
        FakeHome home; // nothing in ~/bin
        m_state.setConsoleOutput(QString());
        std::optional<ToolResult> result;
        const std::unique_ptr<ProcessRun> run =
            startLoggedToolRun({QStringLiteral("board"), QStringLiteral("list")}, {}, m_console);
        connect(run.get(), &ProcessRun::finished, this,
                [&](const RunOutcome& outcome) { result = ToolResult::of(*run, outcome); });
        QTRY_VERIFY(result);
        // The output is absent, not empty: an empty string would mean that the tool ran and said
        // nothing. The run logs nothing either, so telling the operator is left to the caller.
        QVERIFY(!result->output);
        QVERIFY2(result->error && result->error->contains(QStringLiteral("No such file")),
                 qPrintable(*result->error));
        QVERIFY(m_state.consoleOutput().isEmpty());
    }

    void theToolSpeaksEnglishWhateverTheDesktopLanguage()
    {
        // Only the tool's language is pinned; the rest of the environment is the application's.
        const ScopedEnvironmentVariable language("LANG", "de_DE.UTF-8");
        // An unrelated variable, there to show that the environment is passed on and not replaced.
        const ScopedEnvironmentVariable probe("VANTREL_PROBE", "kept");
        const Result result =
            run(QStringLiteral("printf '%s %s %s' \"$ARDUINO_LOCALE\" \"$LANG\" \"$VANTREL_PROBE\""));
        // The test never sets ARDUINO_LOCALE, so "en" comes from startLoggedToolRun().
        // UploadCommand::classify() depends on it, as it recognises a missing core by the English
        // wording.
        QCOMPARE(result.tool.output, std::optional<QString>(QStringLiteral("en de_DE.UTF-8 kept")));
    }

    void argumentsArriveAsOneWordEach()
    {
        // Spaces, both kinds of quotes, a command substitution and an empty word. None may be
        // split, expanded or dropped, so the count is 4 and the last line is <>.
        const QStringList arguments{QStringLiteral("upload"),
                                    QStringLiteral("/tmp/my firmware/it's \"v2\".hex"),
                                    QStringLiteral("$(touch pwned)"), QString()};
        const Result result = run(QStringLiteral("printf '<%s>\\n' \"$#\" \"$@\""), arguments);
        QCOMPARE(result.tool.output,
                 std::optional<QString>(QStringLiteral("<4>\n<upload>\n</tmp/my firmware/it's \"v2\".hex>\n"
                                                       "<$(touch pwned)>\n<>\n")));
    }

    void everythingWrittenBeforeExitIsLoggedBeforeTheOutcome()
    {
        // 4 MB in one burst right before exit: the pipes still hold most of it when the process ends.
        const Result result = run(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' 'x'; echo; exit 3"));
        // The console holds the whole burst at the moment the outcome is reported, so the pipes
        // must be read to their end first.
        QCOMPARE(result.consoleAtCompletion.count(u'x'), 4000000);
        // The result keeps the last 256 Ki characters, and says how much came before it.
        QVERIFY(result.tool.output);
        // The tool writes 4,000,000 letters and a line break, 4,000,001 characters. The last
        // 262,144 are kept, the line break among them, which leaves 262,143 letters here and
        // 4,000,001 - 262,144 = 3,737,857 characters left out.
        const QString kept = QString(256 * 1024 - 1, u'x') + u'\n';
        QCOMPARE(*result.tool.output,
                 QStringLiteral("[3737857 characters before this are left out here; the console above shows "
                                "all of them]\n") +
                     kept);
        QCOMPARE(result.tool.error,
                 std::optional<QString>(QStringLiteral("Command failed with exit code 3")));
    }

    void aChattyFailureReportsTheEndOfWhatItSaid()
    {
        // 1.5 MB of lines on standard error, then the reason: the reason reaches the result whole.
        const Result result = run(QStringLiteral(
            "seq 1 200000 | sed 's/^/avrdude: retrying /' >&2; echo 'Error during Upload: not in sync' >&2; "
            "exit 1"));
        QVERIFY(result.tool.error);
        const QString& error = *result.tool.error;
        // The text opens with the bracketed notice about what was left out, on a line of its own;
        // the kept part follows from the second line on.
        QVERIFY2(error.startsWith(u'[') && error.contains(QStringLiteral("left out")),
                 qPrintable(error.left(200)));
        QVERIFY(
            error.endsWith(QStringLiteral("avrdude: retrying 200000\nError during Upload: not in sync\n")));
        // The kept part starts at a whole line.
        QVERIFY(error.section(u'\n', 1, 1).startsWith(QStringLiteral("avrdude: retrying ")));
        // The limit covers the kept 256 Ki characters, with 200 more allowed for the notice.
        QVERIFY(error.size() < 256 * 1024 + 200);
        // The console still has the very first line, which the result had to drop.
        QVERIFY(result.consoleAtCompletion.contains(QStringLiteral("avrdude: retrying 1\n")));
        QVERIFY(result.consoleAtCompletion.contains(QStringLiteral("avrdude: retrying 200000\n")));
    }
};

// An event loop without a display is enough here, as the runs report through signals and show no
// window.
QTEST_GUILESS_MAIN(LoggedToolRunTest)
#include "tst_LoggedToolRun.moc"
