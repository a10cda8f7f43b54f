/*
 * Drives an upload station through flashing and the boot check, then compares what the job, the
 * upload record, the transcript and the process's open serial handles say about it. startBench()
 * brings up the bench and the watch; uploadAndAwaitCheck() uploads to board 1 and returns while
 * the check holds the port. startBenchAndAwaitCheck() joins the two, and a case goes on from there
 * by waiting, unplugging or cancelling. The helpers assert with macros that leave only the helper
 * itself, so a case asks QTest::currentTestFailed() before it continues.
 */
#include "BenchHome.h"
#include "BoardGreeting.h"
#include "StationFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

// The boot check against the bench: each simulated board resets when its port is opened, and the bench
// firmware prints "bench firmware <marker>" twice a second.
class BootCheckBenchTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;
    static constexpr int uploadMs = 120000;
    // Four simulated boards on two cores take their time.
    static constexpr int fourUploadsMs = 240000;

    // How many of this process's open files are the board's serial device: the check's port is closed
    // once none is.
    static int openHandlesOf(const QString& port)
    {
        // The descriptor links name the real device, so a port path that is itself a link is
        // resolved first. A port that no longer exists resolves to an empty path, and the count is
        // then 0.
        const QString device = QFileInfo(port).canonicalFilePath();
        int count = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        // QDir::System is what lists entries leading to devices; a listing of plain files would
        // leave the serial ports out.
        for (const QFileInfo& entry : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (!device.isEmpty() && entry.symLinkTarget() == device)
                ++count;
        }
        return count;
    }

    // The bench as every case starts it: the AVR core installed and boards 1 to `boards` plugged in; then
    // the station's watch started with `check` and `retries`, and the bench's alpha image chosen.
    static void startBench(BenchHome& home, StationFixture& fixture, int boards,
                           const BootCheckSettings& check, int retries = 0)
    {
        // On failure this returns from startBench() alone; the caller learns of it through
        // QTest::currentTestFailed().
        QVERIFY2(home.installCore(), "the AVR core could not be installed through the stand-in");
        QVERIFY2(home.plugInBoards(boards),
                 qPrintable(QStringLiteral("%1 board(s) could not be plugged in").arg(boards)));
        // Changes a copy of the station's current options, so whatever else the fixture has set
        // stays as it is.
        StationOptions options = fixture.station.options();
        options.bootCheck = check;
        options.retries = retries;
        fixture.station.setOptions(options);
        // The spy must exist before the watch starts, or a listing that settles early would go
        // uncounted and the wait below would time out.
        QSignalSpy settled(&fixture.station.tracker(), &BoardTracker::firstListingSettled);
        fixture.station.startWatching();
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, waitMs);
        fixture.station.setImage(BenchHome::firmwarePath(QStringLiteral("alpha")));
    }

    // Uploads to board 1 alone and waits until it is being checked.
    static void uploadAndAwaitCheck(const BenchHome& home, StationFixture& fixture)
    {
        // Board 1 must be listed before it can be ticked, and it must be the only one, since
        // singleUpload() is what the cases read afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts(), QStringList{home.boardPort(1)}, waitMs);
        fixture.tick({home.boardPort(1)});
        fixture.station.uploadToTickedBoards();
        // There may be no single upload yet when polling begins, so the pointer is tested before
        // isChecking() is asked. The long limit covers the whole flash, which comes before the
        // check.
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.station.singleUpload() && fixture.station.singleUpload()->isChecking(), uploadMs);
        QCOMPARE(fixture.station.singleUpload()->progressText(), QStringLiteral("Checking"));
        // One open handle now gives meaning to the 0 the cases expect at the end: the port was
        // held during the check and then let go.
        QCOMPARE(openHandlesOf(home.boardPort(1)), 1);
    }

    // The bench with board 1 alone, its upload started and waited for until the board is being checked.
    static void startBenchAndAwaitCheck(BenchHome& home, StationFixture& fixture,
                                        const BootCheckSettings& check, int retries = 0)
    {
        startBench(home, fixture, 1, check, retries);
        // A bench that failed to start would only add a second, misleading failure after a long
        // wait.
        if (!QTest::currentTestFailed())
            uploadAndAwaitCheck(home, fixture);
    }

private Q_SLOTS:
    // Expected texts are compared word for word, so anything formatted with the default locale
    // must not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theFirmwaresLinePassesIt()
    {
        // Declared before the fixture and so destroyed after it: the station is gone before the
        // bench home it works on.
        BenchHome home;
        StationFixture fixture;
        startBenchAndAwaitCheck(home, fixture,
                                BootCheckSettings{QStringLiteral("^bench firmware alpha$"), 10});
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);

        const UploadJob& job = *fixture.station.singleUpload();
        QCOMPARE(job.outcome(), UploadOutcome::Done);
        QCOMPARE(job.progressText(), QStringLiteral("Done"));
        // The record is polled as well, so the case does not rely on its line being readable the
        // moment the upload ends.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        const QJsonObject line = fixture.recordLines().first();
        QCOMPARE(line.value("outcome").toString(), QStringLiteral("done"));
        QCOMPARE(line.value("bootCheck").toString(), QStringLiteral("passed"));
        QCOMPARE(line.value("bootCheckLine").toString(), QStringLiteral("bench firmware alpha"));
        const QString transcript = fixture.transcript();
        // The flash is complete before the check begins; the board's lines are marked as its own.
        QVERIFY2(transcript.indexOf(u"=== Upload Complete ===") < transcript.indexOf(u"=== Boot Check ==="),
                 qPrintable(transcript.right(600)));
        QVERIFY2(transcript.contains(
                     QStringLiteral("[T] Waiting up to 10 s for the board at ") + home.boardPort(1) +
                     QStringLiteral(" to print a line matching ^bench firmware alpha$ (115200 baud)\n")),
                 qPrintable(transcript.right(600)));
        // A busy machine may read two of the board's lines at once: the order is what counts.
        const qsizetype boardLine = transcript.indexOf(u"board> bench firmware alpha\n");
        const qsizetype passed =
            transcript.indexOf(u"[T] \n=== Boot Check Passed ===\n"
                               u"[T] Boot check passed: the board printed \"bench firmware alpha\"");
        // indexOf() gives -1 for a missing text, so these two comparisons also demand that both
        // texts are there.
        QVERIFY2(boardLine > 0 && passed > boardLine, qPrintable(transcript.right(600)));
        QCOMPARE(openHandlesOf(home.boardPort(1)), 0);
        QVERIFY(fixture.alerts.isEmpty() || !fixture.alerts.last().error);
    }

    void aLineNeverPrintedFailsItWithoutFlashingAgain()
    {
        BenchHome home;
        StationFixture fixture;
        // Retries are for link failures: a board that runs the wrong way is not flashed again.
        startBenchAndAwaitCheck(home, fixture, BootCheckSettings{QStringLiteral("FW-OK"), 4}, 2);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);

        const UploadJob& job = *fixture.station.singleUpload();
        QCOMPARE(job.outcome(), UploadOutcome::Failed);
        // Two retries were allowed, so staying at attempt 1 shows that the failed check used none
        // of them.
        QCOMPARE(job.attempt(), 1);
        // At two lines a second the 4 s leave room for more than three lines; the reason quotes
        // just the last three.
        const QString reason = QStringLiteral(
            "flashed, but the board did not print a line matching FW-OK within 4 s; its last "
            "lines: \"bench firmware alpha\", \"bench firmware alpha\", \"bench firmware alpha\"");
        QCOMPARE(job.wholeResultText(), QStringLiteral("Failed: ") + reason);
        QCOMPARE(job.progressText(), QStringLiteral("Failed while checking the board"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        const QJsonObject line = fixture.recordLines().first();
        QCOMPARE(line.value("outcome").toString(), QStringLiteral("failed"));
        QCOMPARE(line.value("bootCheck").toString(), QStringLiteral("failed"));
        // QJsonObject gives Undefined, not Null, for a missing key, so the record must hold the
        // key with an explicit null.
        QVERIFY(line.value("bootCheckLine").isNull());
        QCOMPARE(line.value("reason").toString(), reason);
        QVERIFY2(
            fixture.transcript().contains(QStringLiteral("=== Boot Check Failed ===\n[T] Error: ") + reason),
            qPrintable(fixture.transcript().right(600)));
        QVERIFY(!fixture.transcript().contains(u"Retry 1 of 2"));
        QCOMPARE(openHandlesOf(home.boardPort(1)), 0);
        QVERIFY(!fixture.alerts.isEmpty());
    }

    void aBoardPulledDuringTheCheckFailsIt()
    {
        BenchHome home;
        StationFixture fixture;
        // The check may run for 60 s but the wait below ends after 30 s, so an upload that ends in
        // time was ended by the unplugging and not by the check's own limit.
        startBenchAndAwaitCheck(home, fixture, BootCheckSettings{QStringLiteral("FW-OK"), 60});
        if (QTest::currentTestFailed())
            return;
        const QString port = home.boardPort(1);
        home.unplugBoard(1);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);

        const UploadJob& job = *fixture.station.singleUpload();
        QCOMPARE(job.outcome(), UploadOutcome::Failed);
        QCOMPARE(job.wholeResultText(),
                 QStringLiteral("Failed: flashed, but the board was unplugged during the boot check"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        QCOMPARE(fixture.recordLines().first().value("bootCheck").toString(), QStringLiteral("failed"));
        QCOMPARE(openHandlesOf(port), 0);
        // Plugged in again, its port is free for the next upload: nothing of the check holds it.
        QVERIFY(home.plugInBoard(1));
        // The flash was complete before the board was pulled, so the alpha image must still run on
        // it although the job counts as failed.
        expectBoardRunning(home, 1, QStringLiteral("alpha"));
    }

    void cancelDuringTheCheckEndsItCancelled()
    {
        BenchHome home;
        StationFixture fixture;
        startBenchAndAwaitCheck(home, fixture, BootCheckSettings{QStringLiteral("FW-OK"), 60});
        if (QTest::currentTestFailed())
            return;
        fixture.station.cancelUploads();
        // With 60 s allowed for the check, ending within 5 s can only come from the cancel.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), 5000);

        const UploadJob& job = *fixture.station.singleUpload();
        QCOMPARE(job.outcome(), UploadOutcome::Cancelled);
        QCOMPARE(job.progressText(), QStringLiteral("Cancelled while checking the board"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        const QJsonObject line = fixture.recordLines().first();
        QCOMPARE(line.value("outcome").toString(), QStringLiteral("cancelled"));
        // A cancelled check has no verdict: the record holds null here, neither "passed" nor
        // "failed".
        QVERIFY(line.value("bootCheck").isNull());
        QVERIFY2(fixture.transcript().contains(u"=== Boot Check Cancelled ==="),
                 qPrintable(fixture.transcript().right(600)));
        QCOMPARE(openHandlesOf(home.boardPort(1)), 0);
    }

    void fourBoardsAreEachCheckedOnTheirOwnPort()
    {
        BenchHome home;
        StationFixture fixture;
        // Calls startBench() directly, because startBenchAndAwaitCheck() expects board 1 to be the
        // only one listed.
        startBench(home, fixture, 4, BootCheckSettings{QStringLiteral("^bench firmware alpha$"), 15});
        if (QTest::currentTestFailed())
            return;
        // The next line ticks whatever is listed at that moment, so all four boards must have
        // appeared by then.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts().size(), 4, waitMs);
        fixture.tick(fixture.boardPorts());
        fixture.station.uploadToTickedBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), fourUploadsMs);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 4, waitMs);

        QStringList ports;
        for (const QJsonObject& line : fixture.recordLines()) {
            QCOMPARE(line.value("outcome").toString(), QStringLiteral("done"));
            QCOMPARE(line.value("bootCheck").toString(), QStringLiteral("passed"));
            QCOMPARE(line.value("bootCheckLine").toString(), QStringLiteral("bench firmware alpha"));
            ports.append(line.value("port").toString());
        }
        // The boards may finish in any order, so both lists are sorted before they are compared. A
        // port recorded twice, with another one missing, would still give four lines but fail this
        // comparison.
        ports.sort();
        QStringList expected;
        for (int number = 1; number <= 4; ++number) {
            expected.append(home.boardPort(number));
            QCOMPARE(openHandlesOf(home.boardPort(number)), 0);
        }
        expected.sort();
        QCOMPARE(ports, expected);
        // Looks into each job's own transcript: it must hold the board's line and name that job's
        // port, so output gathered under another job does not count.
        for (const UploadJob* job : fixture.station.jobs().jobs()) {
            QVERIFY2(job->transcript().consoleOutput().contains(u"board> bench firmware alpha"),
                     qPrintable(job->transcript().consoleOutput()));
            QVERIFY(job->transcript().consoleOutput().contains(job->board().board.port));
        }
    }
};

QTEST_GUILESS_MAIN(BootCheckBenchTest)
#include "tst_BootCheckBench.moc"
