#include "ProcessProbe.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StandInPorts.h"
#include "headless/HeadlessStation.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

namespace {

// An upper bound for a slow machine: the waiting macros go on as soon as their condition holds.
constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");

// A station without a window over a stand-in desk, with what it told kept as text lines.
struct Run
{
    // The connections are made before start() can be called, so no event is missed. The lambdas
    // hold this, so a Run must stay where it was built.
    Run(const StandInDesk& desk, StationOptions options)
        : station(std::move(options), dependencies(desk))
    {
        QObject::connect(&station, &HeadlessStation::happened, &station, [this](const StationEvent& event) {
            events.append(event);
            lines.append(event.textLine());
        });
        QObject::connect(&station, &HeadlessStation::ended, &station, [this](int code) { exitCode = code; });
    }

    // Static, because it is called while the station member is being built, before the other
    // members exist.
    static HeadlessStation::Dependencies dependencies(const StandInDesk& desk)
    {
        HeadlessStation::Dependencies made;
        made.portSystem = std::make_shared<OpenPorts>();
        // recordLines() reads uploads.jsonl from this same folder, so the two paths must change
        // together.
        made.defaultRecordFolder = desk.home().scratchPath() + QStringLiteral("/record");
        // How long the station gives the first port listing to settle is set here, to a short time
        // that keeps the tests quick.
        made.firstListingSettling = std::chrono::milliseconds(300);
        return made;
    }

    QStringList kinds() const
    {
        QStringList names;
        for (const StationEvent& event : events)
            names << StationEvent::kindName(event.kind);
        return names;
    }

    HeadlessStation station;
    QList<StationEvent> events;
    QStringList lines;
    // Empty until the station ends, which tells a run still going from one that ended with code 0.
    std::optional<int> exitCode;
};

// Also writes the image into the scratch folder, so the path it returns exists when the station
// starts. Tests change the returned options before handing them to a Run. With once left on, the
// station ends by itself and the waits for an exit code can succeed.
StationOptions optionsFor(const StandInDesk& desk, bool once = true)
{
    const QString image = desk.home().scratchPath() + QStringLiteral("/blink.hex");
    QFile file(image);
    if (file.open(QIODevice::WriteOnly))
        file.write(smallestImage);
    StationOptions options;
    options.imagePath = image;
    options.once = once;
    return options;
}

// One entry per recorded upload attempt. Without a record file the list is empty, and skipping
// empty parts drops the piece after the final line break.
QStringList recordLines(const StandInDesk& desk)
{
    QFile file(desk.home().scratchPath() + QStringLiteral("/record/uploads.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class StationWithoutWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventLines_data()
    {
        QTest::addColumn<StationEvent>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json"); // without the time
        QTest::addColumn<bool>("failure");

        // A fixed time with 250 ms in it, so that a JSON time written in whole seconds would fail
        // the comparison.
        const auto made = [](StationEvent::Kind kind) {
            StationEvent event;
            event.kind = kind;
            event.time = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 250));
            return event;
        };
        StationEvent plugged = made(StationEvent::Kind::Plugged);
        plugged.port = acm0;
        plugged.serialNumber = QStringLiteral("SN7");
        QTest::newRow("plugged") << plugged << "Plugged in: /dev/ttyACM0 (serial number SN7)"
                                 << R"({"event":"plugged","port":"/dev/ttyACM0","serialNumber":"SN7"})"
                                 << false;
        // The text names the attempt here because it is the second. The JSON gives the number for
        // first attempts too, as the next rows show.
        StationEvent started = made(StationEvent::Kind::UploadStarted);
        started.port = acm1;
        started.image = QStringLiteral("blink.hex");
        started.attempt = 2;
        QTest::newRow("second attempt")
            << started << "/dev/ttyACM1: uploading blink.hex (attempt 2)"
            << R"({"attempt":2,"event":"started","image":"blink.hex","port":"/dev/ttyACM1"})" << false;
        StationEvent failed = made(StationEvent::Kind::UploadEnded);
        failed.port = acm0;
        failed.result = QStringLiteral("Failed");
        failed.reason = QStringLiteral("the board did not answer");
        failed.attempt = 1;
        // The text rounds to tenths, 12.3 s, while the JSON keeps the milliseconds as 12.345
        // seconds.
        failed.durationMs = 12345;
        QTest::newRow("failed")
            << failed << "/dev/ttyACM0: Failed after 12.3 s: the board did not answer"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","reason":"the board did not answer","result":"Failed","seconds":12.345})"
            << true;
        // Copied from the failure, so the result and the reason are the only differences. With the
        // reason empty, the text loses its last part and the JSON leaves the key out altogether.
        StationEvent done = failed;
        done.result = QStringLiteral("Done");
        done.reason.clear();
        QTest::newRow("done")
            << done << "/dev/ttyACM0: Done after 12.3 s"
            << R"({"attempt":1,"event":"ended","port":"/dev/ttyACM0","result":"Done","seconds":12.345})"
            << false;
        // The failed count is not set, and both forms must still show it as 0.
        StationEvent summary = made(StationEvent::Kind::Summary);
        summary.done = 3;
        summary.cancelled = 1;
        QTest::newRow("summary") << summary << "Uploads: 3 done, 0 failed, 1 cancelled"
                                 << R"({"cancelled":1,"done":3,"event":"summary","failed":0})" << false;
    }

    void eventLines()
    {
        QFETCH(StationEvent, event);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QFETCH(bool, failure);
        QCOMPARE(event.textLine(), text);
        QCOMPARE(event.isFailure(), failure);
        const QByteArray line = event.jsonLine();
        // Readers split the output at line breaks, so an event must not contain one.
        QVERIFY(!line.contains('\n'));
        QJsonObject object = QJsonDocument::fromJson(line).object();
        // take() removes the time, so that what remains can be compared with the expected text.
        // QJsonObject writes its keys in sorted order, which is why the expected JSON is
        // alphabetical.
        QCOMPARE(QDateTime::fromString(object.take(QStringLiteral("time")).toString(), Qt::ISODateWithMs),
                 event.time);
        QCOMPARE(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), json);
    }

    void onceWithNoBoardFails()
    {
        const StandInDesk desk;
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        // The first line told is skipped, its text not being this test's concern. The exit code
        // reports failure although the summary counts no failed upload: asked to run once, a
        // station that finds no board has not done its work.
        QCOMPARE(run.lines.mid(1), (QStringList{"No USB serial board is plugged in",
                                                "Uploads: 0 done, 0 failed, 0 cancelled"}));
    }

    void aPortAskedForThatIsAbsentFailsTheRun()
    {
        const StandInDesk desk;
        desk.setUpload("echo done >&2");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        StationOptions options = optionsFor(desk);
        // The first port has a board and the second has none.
        options.ports = {acm0, acm1};
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::SomeFailed));
        QVERIFY2(run.lines.contains(QStringLiteral("No board is plugged in at /dev/ttyACM1")),
                 qPrintable(run.lines.join(u'\n')));
        // The absent port counts as a failure in the summary, but no upload ran there, so the
        // record below has one line and not two.
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 1 done, 1 failed, 0 cancelled"));
        QCOMPARE(recordLines(desk).size(), 1);
    }

    void aFailedUploadIsTriedAgainAsOftenAsAsked()
    {
        const StandInDesk desk;
        // Fails the first time, succeeds the second.
        desk.setUpload(
            "if [ -e \"$HOME/failed-once\" ]; then echo done >&2; exit 0; fi\n"
            "touch \"$HOME/failed-once\"; echo 'avrdude: stk500v2_getsync(): timeout communicating' >&2; "
            "exit 1");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        StationOptions options = optionsFor(desk);
        // One retry on top of the first try allows two attempts in all.
        options.retries = 1;
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // The last attempt decides: a board that succeeds on its retry does not make the run a
        // failure.
        QCOMPARE(*run.exitCode, int(HeadlessStation::AllDone));
        QStringList ends;
        for (const StationEvent& event : run.events) {
            if (event.kind == StationEvent::Kind::UploadEnded)
                ends << QStringLiteral("%1 %2").arg(event.attempt).arg(event.result);
        }
        QCOMPARE(ends, (QStringList{"1 Failed", "2 Done"}));
        // Both attempts are recorded, the failed one too.
        QCOMPARE(recordLines(desk).size(), 2);
    }

    void aMissingCoreEndsTheRunWithItsOwnCode()
    {
        const StandInDesk desk;
        // The '"'"' sequences put a single quote inside a single-quoted shell string, so the tool
        // prints the platform name in quotes. The station has this output to go by when it tells a
        // missing core from an ordinary failure.
        desk.setUpload(
            "echo 'Error during Upload: Platform '\"'\"'arduino:avr'\"'\"' not found: platform not "
            "installed' >&2; exit 1");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        StationOptions options = optionsFor(desk);
        // Would allow four attempts, so a single record line below shows that the retries were
        // given up.
        options.retries = 3;
        Run run(desk, options);
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::ToolMissing));
        // Never tried again: no retry installs a core.
        QCOMPARE(recordLines(desk).size(), 1);
        QVERIFY2(run.lines.contains(
                     QStringLiteral("The Arduino AVR core is not installed. Nothing was installed: "
                                    "~/bin/arduino-cli core install "
                                    "arduino:avr installs it, as does the window's \"Install AVR Core\".")),
                 qPrintable(run.lines.join(u'\n')));
    }

    void aMissingToolIsReportedBeforeAnythingRuns()
    {
        const StandInDesk desk;
        // Removed before the station is built, so it never sees the tool.
        QFile::remove(desk.home().toolPath());
        Run run(desk, optionsFor(desk));
        run.station.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        QCOMPARE(*run.exitCode, int(HeadlessStation::ToolMissing));
        // The problem is the only event: no upload is started and no summary follows.
        QCOMPARE(run.kinds(), QStringList{"problem"});
        QVERIFY(run.lines.first().startsWith(
            QStringLiteral("The arduino-cli tool is required but not found in ~/bin")));
    }

    void anInterruptCancelsEveryUploadAndEndsItsProcesses()
    {
        const StandInDesk desk;
        // exec replaces the shell and keeps its process number, so the number written to the file
        // is that of the sleeping process. It would run for 1000 seconds unless it is ended.
        desk.setUpload(
            "echo $$ >> \"$HOME/upload.pids\"; echo 'avrdude: Writing | ###' >&2; exec sleep 1000");
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        Run run(desk, optionsFor(desk));
        run.station.start();
        const auto toolPids = [&desk] {
            QFile file(desk.home().path() + QStringLiteral("/upload.pids"));
            QList<pid_t> pids;
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray& pid : file.readAll().split('\n')) {
                    // The piece after the last line break is empty and would otherwise be read as
                    // process 0.
                    if (!pid.isEmpty())
                        pids << pid_t(pid.toInt());
                }
            }
            return pids;
        };
        // Both scripts must be running before the interrupt, or an upload not yet started would
        // leave no process to check.
        QTRY_COMPARE_WITH_TIMEOUT(toolPids().size(), 2, waitMs);
        const QList<pid_t> tools = toolPids();

        run.station.interrupt(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(run.exitCode.has_value(), waitMs);
        // The shell convention for a run ended by a signal: 128 + 15 for SIGTERM.
        QCOMPARE(*run.exitCode, 143);
        // Checked without waiting: the upload tools must be gone by the time the exit code is
        // told. The watch processes below are given time to disappear.
        for (const pid_t tool : tools)
            QVERIFY(!isAlive(tool));
        for (const pid_t watch : desk.watchPids())
            QTRY_VERIFY_WITH_TIMEOUT(!isAlive(watch), waitMs);
        const QStringList written = recordLines(desk);
        // A cancelled upload is recorded as well, one line for each of the two boards.
        QCOMPARE(written.size(), 2);
        for (const QString& line : written)
            QCOMPARE(
                QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("outcome")).toString(),
                QStringLiteral("cancelled"));
        QCOMPARE(run.lines.last(), QStringLiteral("Uploads: 0 done, 0 failed, 2 cancelled"));
    }
};

QTEST_GUILESS_MAIN(StationWithoutWindowTest)
#include "tst_StationWithoutWindow.moc"
