#include "FakeHome.h"
#include "Transcript.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"
#include "exec/ToolLocation.h"
#include "exec/ToolRunner.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

struct Result
{
    bool done = false;
    // Absent when the tool could not be started; empty when it ran and wrote nothing to stdout.
    std::optional<QString> output;
    // Absent on exit 0, even with text on stderr. A failed run gives its stderr text or, without
    // any, a message with the exit code.
    std::optional<QString> error;
    QString consoleAtCompletion;
};

} // namespace

class ToolRunnerTest : public QObject
{
    Q_OBJECT

    // Runs the stand-in tool (written from `body`) and waits for its completion.
    Result run(const QString& body, const QStringList& arguments = {})
    {
        // Has to exist before arduinoCliPath() is called, because that path follows the current
        // home folder.
        FakeHome home;
        home.writeTool(body);
        m_state.setConsoleOutput(QString());
        Result result;
        m_runner.runArduinoCli(ToolLocation::arduinoCliPath(), arguments,
                               [&](std::optional<QString> output, std::optional<QString> error) {
                                   result.done = true;
                                   result.output = output;
                                   result.error = error;
                                   result.consoleAtCompletion = m_state.consoleOutput();
                               });
        // QTRY_VERIFY returns without a value when it fails, which a function returning Result
        // cannot do, so a void lambda holds it. After a timeout run() goes on and returns with
        // done still false.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.done, 20000); }();
        return result;
    }

    WindowState m_state;
    ConsoleLog m_console{m_state};
    ToolRunner m_runner{m_console};

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void locatesTheToolInTheHomeFolderAtEveryUse()
    {
        const FakeHome first;
        QCOMPARE(ToolLocation::arduinoCliPath(), first.path() + QStringLiteral("/bin/arduino-cli"));
        // Made while the first home still exists: the path has to switch to the new one, so it
        // cannot be looked up once and kept.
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

        QTest::newRow("lines on stdout, exit 0")
            << "echo 'first line'; sleep 0.3; echo 'second line'"
            << "first line\nsecond line\n" << none << "[T] first line\n[T] second line\n";
        QTest::newRow("exit 2 without stderr")
            << "echo partial; exit 2" << "partial\n" << "Command failed with exit code 2" << "[T] partial\n";
        QTest::newRow("exit 1 with multi-line stderr returned exactly")
            << "printf 'Error: bad\\n  worse\\n' >&2; exit 1" << "" << "Error: bad\n  worse\n"
            << "[T] Error: bad\n  worse\n";
        QTest::newRow("stderr on success is shown, not reported")
            << "echo 'warning: old index' >&2; exit 0" << "" << none << "[T] warning: old index\n";
        // The output is one unbroken text, while the console shows each read as its own stamped
        // line: caf, then é ready once A9 completes the held C3.
        QTest::newRow("character split across two reads is joined")
            << "printf 'caf\\xc3'; sleep 0.3; printf '\\xa9 ready\\n'" << "café ready\n" << none
            << "[T] caf\n[T] é ready\n";
        QTest::newRow("invalid byte becomes a replacement character")
            << "printf 'ab\\xffcd\\n'" << "ab\uFFFDcd\n" << none << "[T] ab\uFFFDcd\n";
        QTest::newRow("sequence cut off by the end of the stream")
            << "printf 'done\\xe2\\x82'" << "done\uFFFD" << none << "[T] done\n\uFFFD";
        // The output keeps everything, but the console leaves the two characters of OK without
        // stamp and line break, and drops the chunk of bare line ends. The three characters of caf
        // above do get a stamp.
        QTest::newRow("short chunks join without timestamps")
            << "printf 'OK'; sleep 0.3; printf '\\n\\n'; sleep 0.3; echo 'next line'" << "OK\n\nnext line\n" << none
            << "OK[T] next line\n";
        QTest::newRow("exit 255")
            << "exit 255" << "" << "Command failed with exit code 255" << "";
    }

    void results()
    {
        QFETCH(QString, body);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(QString, transcript);
        const Result result = run(body);
        QCOMPARE(result.output, std::optional<QString>(output));
        QCOMPARE(result.error, error == QStringLiteral("<none>") ? std::nullopt : std::optional<QString>(error));
        QCOMPARE(maskTimestamps(result.consoleAtCompletion), transcript);
    }

    void missingToolIsAStartFailure()
    {
        FakeHome home; // nothing in ~/bin
        Result result;
        m_state.setConsoleOutput(QString());
        m_runner.runArduinoCli(ToolLocation::arduinoCliPath(), {QStringLiteral("board"), QStringLiteral("list")},
                               [&](std::optional<QString> output, std::optional<QString> error) {
                                   result.done = true;
                                   result.output = output;
                                   result.error = error;
                               });
        QTRY_VERIFY(result.done);
        QVERIFY(!result.output);
        QVERIFY(result.error && !result.error->isEmpty());
        QVERIFY2(result.error->contains(QStringLiteral("No such file")), qPrintable(*result.error));
        QVERIFY(m_state.consoleOutput().isEmpty());
    }

    void toolKilledByASignalIsAFailure()
    {
        // SIGKILL cannot be caught. Its number, 9, is reported in the same words as an exit code,
        // and what was written before it still reaches the output.
        const Result result = run(QStringLiteral("echo started; kill -KILL $$"));
        QCOMPARE(result.output, std::optional<QString>(QStringLiteral("started\n")));
        QCOMPARE(result.error, std::optional<QString>(QStringLiteral("Command failed with exit code 9")));
    }

    void argumentsArriveAsOneWordEach()
    {
        const QStringList arguments{QStringLiteral("upload"), QStringLiteral("/tmp/my firmware/it's \"v2\".hex"),
                                    QStringLiteral("$(touch pwned)"), QString()};
        // Prints the argument count, then each argument in angle brackets, as printf repeats its
        // format until the words run out. Four arguments thus give five lines, with <> for the
        // empty one.
        const Result result = run(QStringLiteral("printf '<%s>\\n' \"$#\" \"$@\""), arguments);
        QCOMPARE(result.output,
                 std::optional<QString>(QStringLiteral("<4>\n<upload>\n</tmp/my firmware/it's \"v2\".hex>\n"
                                                       "<$(touch pwned)>\n<>\n")));
    }

    void everythingWrittenBeforeExitIsStreamedBeforeTheCompletion()
    {
        // 4 MB in one burst right before exit: the pipes still hold most of it when the process ends.
        const Result result = run(QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' 'x'; echo; exit 3"));
        QVERIFY(result.output);
        // The 4,000,000 x and the line end from echo. On the console only x is counted, since
        // stamps and line breaks are added there.
        QCOMPARE(result.output->size(), 4000001);
        QCOMPARE(result.consoleAtCompletion.count(u'x'), 4000000);
        QCOMPARE(result.error, std::optional<QString>(QStringLiteral("Command failed with exit code 3")));
    }

    void droppingTheRunnerEndsItsRunsWithoutCallingBack()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("echo started; sleep 30"));
        auto runner = std::make_unique<ToolRunner>(m_console);
        bool called = false;
        runner->runArduinoCli(ToolLocation::arduinoCliPath(), {},
                              [&](std::optional<QString>, std::optional<QString>) { called = true; });
        // Makes sure the tool is running before its runner goes. The console is not cleared here:
        // the test before leaves no such word in it, so the match must come from this tool.
        QTRY_VERIFY(m_state.consoleOutput().contains(QStringLiteral("started")));
        QElapsedTimer timer;
        timer.start();
        runner.reset();
        QTest::qWait(100);
        QVERIFY(!called);
        // Far below the tool's 30 s sleep, so destroying the runner cannot have waited for the
        // tool to end by itself.
        QVERIFY(timer.elapsed() < 5000);
    }

    void runsDoNotBlockTheGuiThread()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("sleep 1"));
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        m_runner.runArduinoCli(ToolLocation::arduinoCliPath(), {},
                               [&](std::optional<QString>, std::optional<QString>) { done = true; });
        QVERIFY(timer.elapsed() < 500);
        QVERIFY(!done);
        // Also keeps done in scope until the callback has set it, as m_runner outlives this
        // function.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    }
};

QTEST_GUILESS_MAIN(ToolRunnerTest)
#include "tst_ToolRunner.moc"
