/*
 * Drives a Station without a window through whole operator sessions and checks what it tells the
 * operator, records and remembers. StandInDesk plays the outside world: a shell script acts as the
 * upload tool, a text file as the board listing, and sent messages as boards being plugged in or
 * pulled out. StationFixture holds the station and collects its alerts, errors, saved ticks and
 * options. Most tests set the script first, launch with the boards present, choose an image and
 * then upload. Station work goes on through the event loop, so results are awaited with QTRY
 * checks, while a fixed wait gives something unwanted the time to happen.
 */
#include "FakeSysfs.h"
#include "FileBytes.h"
#include "ProcessProbe.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StationFixture.h"
#include "StationLaunch.h"
#include "Transcript.h"
#include "firmware/FirmwareFolder.h"
#include "serial/SerialPool.h"
#include "station/RememberedFirmware.h"
#include "station/StationSettings.h"
#include "station/UploadJobTableModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");
const QString acm2 = QStringLiteral("/dev/ttyACM2");

// A failing QVERIFY returns from this helper alone; the failure is recorded, but the calling test
// goes on.
void addTty(const QString& root, const QString& tty, const QString& usbPath)
{
    QVERIFY(addTtyToSysfs(root, tty, acmDevicePath(usbPath)));
}

// The first try of an upload loses sync with the bootloader, the next ones go through.
const QString notInSyncOnce = QStringLiteral(
    "tries=$(( $(cat \"$HOME/tries\" 2>/dev/null || echo 0) + 1 )); echo $tries > \"$HOME/tries\"\n"
    "if [ $tries = 1 ]; then echo 'avrdude: stk500v2_getsync(): not in sync: resp=0x00' >&2; "
    "echo 'Failed uploading: uploading error: exit status 1' >&2; exit 1; fi\n"
    "echo 'avrdude done.  Thank you.' >&2");

// The same with the reason of a port whose name is long, as macOS and /dev/serial/by-id names are.
const QString longReason =
    QStringLiteral("stk500v2_getsync(): timeout communicating with programmer on port "
                   "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0042_85735313932351F0A1B2-if00");
// The text to replace must match the script above word for word, or the short reason would stay.
// The definition has to stay below the two strings it is built from, since the globals of a file
// are initialised in the order they are written.
const QString longReasonOnce =
    QString(notInSyncOnce).replace("stk500v2_getsync(): not in sync: resp=0x00", longReason);

} // namespace

// The station without a window: which boards are ticked, when uploads start, what ends them, and what the
// operator is told, against stand-in boards.
class StationTest : public QObject
{
    Q_OBJECT

    // Starts the watch with these boards already plugged in, and waits until their listing has settled.
    static void launchWith(StationFixture& fixture, const StandInDesk& desk, const QStringList& ports)
    {
        // The comparison that follows also fixes the order of the boards, on which tests rely when
        // they take boards or jobs by index. Like any check in a helper, it does not stop the
        // calling test.
        launchStationWith(fixture, desk, ports, waitMs);
        QCOMPARE(fixture.boardPorts(), ports);
    }

    // Each call writes the same path again with the smallest image, so a test that wants other
    // bytes must write them after this call. The name blink.hex shows up in expected transcript
    // lines.
    QString imageIn(const StandInDesk& desk)
    {
        const QString image = desk.home().scratchPath() + QStringLiteral("/blink.hex");
        replaceFile(image, smallestImage);
        return image;
    }

private Q_SLOTS:
    // Runs once before all tests, so that texts formatted through the default locale match the
    // expected English ones on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // With one board the choice is obvious and it gets ticked; with two the operator has to
    // choose.
    void twoBoardsAtLaunchLeaveNothingTicked()
    {
        const StandInDesk desk;
        StationFixture fixture;
        // While the first listing arrives, nothing is ticked even for a moment.
        QList<QList<QUuid>> tickedOnTheWay;
        // Connected before the launch so that the first listing is seen as well. The ticks are
        // copied at each change, because a tick set and taken back in between would not show in
        // the final state.
        QObject::connect(&fixture.station, &Station::boardsChanged, &fixture.station,
                         [&] { tickedOnTheWay.append(fixture.station.tickedBoardIds()); });
        launchWith(fixture, desk, {acm0, acm1});
        for (const QList<QUuid>& ticked : tickedOnTheWay)
            QVERIFY(ticked.isEmpty());
        QVERIFY(fixture.tickedPorts().isEmpty());
    }

    // The saved tick names a board that is not there. It must neither block the tick of the only
    // board present nor be saved again.
    void aRememberedBoardThatIsAbsentIsForgottenAndTheLoneBoardTicked()
    {
        const StandInDesk desk;
        QList<BoardIdentity> remembered;
        {
            // The inner block ends the fixture, and with it the station, before the saved ticks
            // are compared; the desk outside it lives on.
            StationFixture fixture(std::chrono::milliseconds(300), {BoardIdentity{"/dev/ttyACM7", "SN7"}});
            launchWith(fixture, desk, {acm1});
            QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
            // This listing gives the port but no serial number. The board must stay ticked through
            // the detection, and the saved identity below must still hold SN1.
            desk.write("listing", acm1 + " serial Serial Port (USB) Arduino Mega\n");
            fixture.station.detectBoards();
            QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
            QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
            remembered = fixture.rememberedTicks;
        }
        // The absent board is not saved again: the next launch remembers what was ticked.
        QCOMPARE(remembered, (QList<BoardIdentity>{{acm1, "SN1"}}));
    }

    void aPortListedTwiceIsOneBoard()
    {
        const StandInDesk desk;
        // The two rows share a port but differ in the board's name, so dropping only identical
        // rows would still leave two boards.
        desk.write("listing", "Port Protocol Type Board Name\n" + acm0 +
                                  " serial Serial Port (USB) Arduino Mega\n" + acm0 +
                                  " serial Serial Port (USB) Arduino Mega 2560\n");
        StationFixture fixture;
        fixture.station.setImage(imageIn(desk));
        // No watch is started in this test, so the boards come from this detection alone.
        fixture.station.detectBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
        QCOMPARE(fixture.boardPorts(), QStringList{acm0});
        QCOMPARE(fixture.tickedPorts(), QStringList{acm0});
        QVERIFY(fixture.transcript().contains("Found 1 USB serial board(s)\n"));
        fixture.station.uploadToTickedBoards();
        // One ticked board makes the single upload, which has no row in the job table. Had the
        // port counted twice, there would be two rows here instead.
        QVERIFY(fixture.station.singleUpload());
        QVERIFY(fixture.station.jobs().jobs().isEmpty());
        // Lets the upload end before the fixture and the desk are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
    }

    // The watch reports two boards while the listing finds fewer, and the line must account for
    // the difference: 1 found and 2 in the list leaves "1 more".
    void detectionLinesNeverContradictTheList_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("line");
        QTest::newRow("the listing finds one of the two boards")
            << acm0 + " serial Serial Port (USB) Arduino Mega\n"
            << "Found 1 USB serial board(s); the list also shows 1 more reported as plugged in";
        QTest::newRow("the listing finds none") << ""
                                                << "No USB serial boards detected by this listing; the list "
                                                   "shows 2 board(s) reported as plugged in";
    }

    void detectionLinesNeverContradictTheList()
    {
        QFETCH(QString, listing);
        QFETCH(QString, line);
        const StandInDesk desk;
        desk.write("listing", listing);
        StationFixture fixture;
        launchWith(fixture, desk, {acm0, acm1});
        fixture.station.detectBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
        // A listing that misses a board does not remove it; both stay because the watch still
        // reports them.
        QCOMPARE(fixture.boardPorts(), (QStringList{acm0, acm1}));
        QVERIFY2(fixture.transcript().contains("[T] " + line + "\n"), qPrintable(fixture.transcript()));
        // That advice would be wrong here, since boards are in the list even when the listing
        // itself finds none.
        QVERIFY(!fixture.transcript().contains("Please check connection"));
    }

    // The tool in this test keeps writing errors without end, so neither its exit nor its silence
    // can end the upload. Only the news that the board is gone can.
    void aBoardPulledOutEndsItsUpload()
    {
        const StandInDesk desk;
        // avrdude on a vanished port: read errors, line after line, never silent.
        desk.setUpload("echo $$ > \"$HOME/upload.pid\"; echo 'avrdude: Writing | ###' >&2\n"
                       "while :; do echo 'avrdude: ser_recv(): read error: Input/output error' >&2; "
                       "sleep 0.01; done");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0});
        fixture.station.setImage(imageIn(desk));
        fixture.station.uploadToTickedBoards();
        // The pid file shows that the tool is running; a board removed any earlier would not test
        // an upload under way.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desk.home().path() + "/upload.pid"), waitMs);
        QFile pidFile(desk.home().path() + "/upload.pid");
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // Kept to check at the end that the process itself is gone, and not just the station's
        // view of it.
        const pid_t tool = pid_t(pidFile.readAll().trimmed().toInt());

        desk.send(StandInDesk::removed(acm0));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.station.singleUpload()->uploadResult().outcome, UploadOutcome::Failed);
        // endsWith shows that the tool's flood of read errors stops before the ending and that the
        // reason is the last thing said.
        QVERIFY(fixture.transcript().endsWith(
            "[T] \n=== Upload Failed ===\n[T] Error: the board was unplugged during the upload\n"));
        QCOMPARE(fixture.alerts.size(), 1);
        QCOMPARE(fixture.alerts.first().error,
                 QStringLiteral("Upload failed: the board was unplugged during the upload"));
        // Polled, because the process may take a moment to disappear after the station has
        // declared the upload over.
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(tool), waitMs);
    }

    void aRowPulledOutFailsAloneWithTheReason()
    {
        const StandInDesk desk;
        // exec puts sleep in the shell's place, so the upload of ttyACM1 would outlast the test if
        // the removal did not end it. The other board takes half a second and succeeds on its own.
        desk.setUpload("if [ \"$port\" = /dev/ttyACM1 ]; then exec sleep 1000; fi; sleep 0.5; echo done >&2");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0, acm1});
        fixture.station.setImage(imageIn(desk));
        // With two boards present nothing is ticked by itself, so the test ticks both.
        fixture.tick({acm0, acm1});
        fixture.station.uploadToTickedBoards();
        QCOMPARE(fixture.station.jobs().jobs().size(), 2);
        desk.send(StandInDesk::removed(acm1));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // The jobs stand in the order of the boards, so index 1 is the board pulled out and index
        // 0 the one that must finish undisturbed.
        const UploadJob* pulled = fixture.station.jobs().jobs().at(1);
        QCOMPARE(pulled->outcome(), UploadOutcome::Failed);
        QCOMPARE(pulled->resultText(), QStringLiteral("Failed: the board was unplugged during the upload"));
        QCOMPARE(fixture.station.jobs().jobs().at(0)->outcome(), UploadOutcome::Done);
    }

    void uploadToBoardsStartsRowsForExactlyTheGivenBoards()
    {
        const StandInDesk desk;
        // The first board takes a second longer, so its upload is still running when the second
        // request names it again.
        desk.setUpload("if [ \"$port\" = /dev/ttyACM0 ]; then sleep 1; fi; echo done >&2");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0, acm1});
        fixture.station.setImage(imageIn(desk));
        const QUuid first = fixture.station.boards().at(0).id;
        const QUuid second = fixture.station.boards().at(1).id;
        // A board that is not present is skipped; one board is a row, not the single upload.
        fixture.station.uploadToBoards({first, QUuid::createUuid()});
        QVERIFY(!fixture.station.singleUpload());
        QCOMPARE(fixture.station.jobs().jobs().size(), 1);
        // A board whose upload runs is left to it; the other starts beside it.
        fixture.station.uploadToBoards({first, second});
        // The ports tell whether the second request added only ttyACM1. A restarted ttyACM0 would
        // change the list or add a third line to the record.
        QStringList ports;
        for (const UploadJob* job : fixture.station.jobs().jobs())
            ports << job->board().board.port;
        QCOMPARE(ports, (QStringList{acm0, acm1}));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        for (const UploadJob* job : fixture.station.jobs().jobs())
            QCOMPARE(job->outcome(), UploadOutcome::Done);
        QFile record(fixture.station.recorder().filePath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        // Each attempt writes one line, so two lines mean that both boards were flashed once.
        QCOMPARE(record.readAll().count('\n'), 2);
    }

    void afterABatchOnlyTheBoardsItDidNotFlashStayTicked()
    {
        const StandInDesk desk;
        // Only the middle board fails, so a rule that kept the first or the last tick would be
        // found out.
        desk.setUpload(
            "if [ \"$port\" = /dev/ttyACM1 ]; then echo 'avrdude: ser_open(): can not open device' "
            ">&2; exit 1; fi; echo done >&2");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0, acm1, acm2});
        fixture.station.setImage(imageIn(desk));
        fixture.tick({acm0, acm1, acm2});
        fixture.station.uploadToTickedBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.station.jobs().jobs().at(1)->outcome(), UploadOutcome::Failed);
        // The next press flashes exactly the board that failed.
        QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
        // What is saved for the next launch follows the ticks, and so names the failed board
        // alone.
        QCOMPARE(fixture.rememberedTicks.size(), 1);
        QCOMPARE(fixture.rememberedTicks.first().port, acm1);
    }

    // Goes through the ways a refused image could slip in: at the start of station mode, as a
    // change to the accepted image, and as a newly chosen one. In none of them may a board be
    // flashed or counted as failed.
    void aRefusedImageIsNeverTaken()
    {
        const StandInDesk desk;
        StationFixture fixture;
        launchWith(fixture, desk, {});
        const QString image = imageIn(desk);
        // The record's bytes 01 00 00 00 00 add up to 1, so the checksum that brings the sum to
        // zero is FF, not FE.
        const QByteArray broken(":0100000000FE\n:00000001FF\n"); // its checksum is wrong
        const QString refusal = QStringLiteral("line 1: checksum mismatch");

        // Station mode does not start with a refused image.
        replaceFile(image, broken);
        fixture.station.setImage(image);
        // Choosing an image only starts its reading, so the refusal arrives later and has to be
        // awaited before station mode is tried.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.imageRefusal().isEmpty(), waitMs);
        QVERIFY2(fixture.station.imageRefusal().startsWith(refusal),
                 qPrintable(fixture.station.imageRefusal()));
        fixture.station.setStationMode(true);
        QVERIFY(!fixture.station.stationMode());
        QVERIFY(!fixture.rememberedOptions.stationMode);
        // The message is built from the station's own refusal, so the operator is told the same
        // reason in both places.
        const QString notStarted =
            "Station mode cannot start: this image cannot be uploaded: " + fixture.station.imageRefusal();
        QCOMPARE(fixture.errors, QStringList{notStarted});
        QVERIFY(fixture.transcript().endsWith("[T] " + notStarted + "\n"));

        // With a good image it starts; a change that fails its check is never taken.
        replaceFile(image, smallestImage);
        fixture.station.setImage(image);
        // Station mode is tried only after the good image is accepted; otherwise the old refusal
        // could still be in force.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageGuard().accepted().has_value(), waitMs);
        fixture.station.setStationMode(true);
        QVERIFY(fixture.station.stationMode());
        replaceFile(image, broken);
        // A change on disk is noticed even when the new bytes are refused, and the refusal of the
        // changed image is kept apart from that of the chosen one.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        QVERIFY(fixture.station.changedImageRefusal().startsWith(refusal));
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        // With a changed image waiting, a new board is held rather than flashed with either
        // version.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.boardsHeldForImage().size(), 1, waitMs);
        // Accepting a change that was refused does nothing: the image still counts as changed and
        // the board stays held.
        fixture.station.useChangedImage();
        QVERIFY(fixture.station.imageChanged());
        // Gives a wrongly released board time to start, since the checks below would pass at once
        // if it were merely late.
        QTest::qWait(300);
        QCOMPARE(fixture.station.boardsHeldForImage().size(), 1);
        QVERIFY(fixture.recordLines().isEmpty());
        QCOMPARE(fixture.station.stationFailed(), 0);
        QVERIFY(!fixture.transcript().contains("Using the changed image"));

        // A refused image chosen while station mode is on switches it off: no board is failed for it.
        const QString other = desk.home().scratchPath() + QStringLiteral("/other.hex");
        replaceFile(other, broken);
        fixture.station.setImage(other);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.stationMode(), waitMs);
        QCOMPARE(fixture.errors.last(), "Station mode was switched off: this image cannot be uploaded: " +
                                            fixture.station.imageRefusal());
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        // The board came after the mode was switched off. The pause leaves time for an upload that
        // must not happen.
        QTest::qWait(500);
        QVERIFY(fixture.recordLines().isEmpty());
        QVERIFY(!fixture.station.isUploading());
    }

    // Here the bad bytes get past the guard and are caught only by the upload. The job fails, but
    // the shift's tally must blame no board.
    void anImageRefusedByTheUploadsOwnCheckIsNoBoardsFailure()
    {
        const StandInDesk desk;
        StationFixture fixture;
        launchWith(fixture, desk, {});
        const QString image = imageIn(desk);
        fixture.station.setImage(image);
        // The guard must have accepted the good bytes first; the file is swapped only after that.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageGuard().accepted().has_value(), waitMs);
        fixture.station.setStationMode(true);

        // Rewritten into a refused file of the same size and time, just as a board comes: the upload's
        // own check refuses it before the guard has read it again.
        const QDateTime modified = QFileInfo(image).lastModified();
        replaceFile(image, ":0100000000FE\n:00000001FF\n");
        {
            // The block closes the file before the board arrives, so the upload finds both the new
            // bytes and the old time. The time is set after writing, because writing would change
            // it again.
            QFile file(image);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.jobs().jobs().size(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        const UploadJob* job = fixture.station.jobs().jobs().first();
        QCOMPARE(job->outcome(), UploadOutcome::Failed);
        // This flag is what sets a refused image apart from a failed board. The outcome is Failed
        // in both cases, yet with it neither station count moves and no count per image is made.
        QVERIFY(job->uploadResult().imageRefused);
        QCOMPARE(fixture.station.stationFailed(), 0);
        QCOMPARE(fixture.station.stationDone(), 0);
        QVERIFY(fixture.station.stationModeState().imageCounts().isEmpty());
    }

    void theRecordNeverWaitsForTheToolsVersion()
    {
        const StandInDesk desk;
        desk.write("version-hangs", "");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0});
        fixture.station.setImage(imageIn(desk));
        fixture.station.uploadToTickedBoards();
        // The version query would give up only after 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), 10000);
        QVERIFY(fixture.transcript().contains("=== Upload Complete ==="));
        QFile record(fixture.station.recorder().filePath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QJsonObject line = QJsonDocument::fromJson(record.readLine()).object();
        // The line is written without the version instead of being held back, so the record stays
        // complete for the upload that has ended.
        QCOMPARE(line.value("arduinoCliVersion").toString(), QStringLiteral("unknown"));
    }

    // The watch began before the AVR core was there to name the board: a detection names it, also while
    // it is being flashed, and its record line says that name.
    void aBoardTheWatchCouldNotNameIsNamedByADetectionAndSoRecorded()
    {
        // The name must reach three places: the list of boards, the job already running, and the
        // record line written when that job ends.
        const StandInDesk desk;
        QString unnamed = StandInDesk::megaAdded(acm0, "SN0");
        // The pattern also takes the comma after the array, so that what remains is still valid
        // JSON. The check below makes sure that something was removed; otherwise the board would
        // arrive with its name.
        unnamed.replace(QRegularExpression(QStringLiteral("\"matching_boards\":\\[[^\\]]*\\],")), QString());
        QVERIFY(!unnamed.contains("matching_boards"));
        desk.send(unnamed);
        // Three seconds leave room for a whole detection while the upload still runs, which the
        // test checks before and after.
        desk.setUpload("sleep 3; echo 'avrdude: 1 bytes of flash verified' >&2");
        StationFixture fixture;
        // Launches with the shared helper directly: the board was sent by hand and is not in the
        // list given here, so launchWith would compare its port with an empty list and fail.
        launchStationWith(fixture, desk, {}, waitMs);
        QCOMPARE(fixture.boardPorts(), QStringList{acm0});
        QCOMPARE(fixture.station.boards().first().name, QStringLiteral("Unknown"));
        desk.write("listing",
                   "Port Protocol Type Board Name FQBN Core\n" + acm0 +
                       " serial Serial Port (USB) Arduino Mega or Mega 2560 arduino:avr:mega arduino:avr\n");
        fixture.station.setImage(imageIn(desk));
        fixture.station.uploadToTickedBoards();
        QVERIFY(fixture.station.isUploading());
        fixture.station.detectBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
        QCOMPARE(fixture.station.boards().first().name, QStringLiteral("Arduino Mega or Mega 2560"));
        QVERIFY(fixture.station.isUploading());
        // The running job holds a board of its own, so renaming the entry in the list would not be
        // enough for the record.
        QCOMPARE(fixture.station.singleUpload()->board().board.name,
                 QStringLiteral("Arduino Mega or Mega 2560"));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("outcome").toString(), QStringLiteral("done"));
        QCOMPARE(lines.first().value("board").toString(), QStringLiteral("Arduino Mega or Mega 2560"));
    }

    // Three things must come in order: the ending of the single upload, the alert about the
    // missing core, and only after the alert is settled the upload of the board that was plugged
    // in meanwhile.
    void boardsPluggedInDuringTheSingleUploadWaitForItsResultAndAlert()
    {
        const StandInDesk desk;
        // ttyACM0 fails after a second with the message for a missing core, which leaves time to
        // plug in the second board; any other port succeeds at once.
        desk.setUpload(
            "if [ \"$port\" = /dev/ttyACM0 ]; then sleep 1; "
            "echo \"Error during Upload: Platform 'arduino:avr' not found: platform arduino:avr is "
            "not installed\" >&2; exit 1; fi; echo done >&2");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0});
        fixture.station.setImage(imageIn(desk));
        fixture.station.setStationMode(true);
        fixture.station.uploadToTickedBoards();
        QVERIFY(fixture.station.singleUpload());

        // The window shows the core alert it is told about: while it is up, nothing starts by itself.
        QObject::connect(&fixture.station, &Station::alertsRaised, &fixture.station,
                         [&](const AlertPolicy::Alerts& alerts) {
                             // Checked at the moment of the alert, since a board started just
                             // before it would be hard to tell apart afterwards. Leaving the
                             // lambda early on a failed check does not end the test.
                             QVERIFY(
                                 std::ranges::none_of(fixture.station.jobs().jobs(), &UploadJob::hasStarted));
                             // Set inside the signal's handler, so the station already knows of
                             // the pending core work when it turns to the waiting boards.
                             if (alerts.coreMissing)
                                 fixture.station.setCoreWorkPending(true);
                         });
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        // Both boards must be known while the first upload still runs, or the second would not
        // have had to wait.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts().size(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.singleUpload()->isRunning(), waitMs);
        QCOMPARE(fixture.alerts.size(), 1);
        QVERIFY(fixture.alerts.first().coreMissing);
        // Time for a wrong start to show itself before the row is examined.
        QTest::qWait(300);
        // The waiting board has a row that says so, and no upload.
        QCOMPARE(fixture.station.jobs().jobs().size(), 1);
        const UploadJob* waiting = fixture.station.jobs().jobs().first();
        QVERIFY2(!waiting->hasStarted(), "a board started while the core alert was up");
        UploadJobTableModel rows(fixture.station.jobs());
        // The table gets its waiting text from outside, as the reason for waiting is known to the
        // station and not to the job.
        rows.setWaitingText([&fixture](const UploadJob& job) { return fixture.station.waitingText(job); });
        const QModelIndex result = rows.index(0, UploadJobTableModel::ResultColumn);
        QCOMPARE(result.data().toString(), QStringLiteral("Waiting for its turn"));
        // Waiting and running are separate roles of the cell; a row that has not started must have
        // only the first.
        QVERIFY(result.data(UploadJobTableModel::WaitingRole).toBool());
        QVERIFY(!result.data(UploadJobTableModel::RunningRole).toBool());
        QCOMPARE(rows.index(0, UploadJobTableModel::ProgressColumn).data().toString(),
                 QStringLiteral("Waiting"));

        // The alert answered (or the installation over), the waiting board gets its upload, after the
        // single upload's ending.
        fixture.station.setCoreWorkPending(false);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.jobs().jobs().size() == 1 &&
                                     fixture.station.jobs().jobs().first()->hasStarted(),
                                 waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // The first upload's ending must come before the second one's start in the station's
        // transcript. Looking for both positions also catches a line that is missing, for which
        // indexOf gives -1.
        const QString transcript = fixture.transcript();
        const qsizetype ended = transcript.indexOf("=== Upload Failed ===");
        const qsizetype started = transcript.indexOf("Station mode: uploading blink.hex to /dev/ttyACM1");
        QVERIFY2(ended >= 0 && started > ended, qPrintable(transcript));
        QCOMPARE(fixture.station.jobs().jobs().first()->outcome(), UploadOutcome::Done);
        // The waiting board's upload is the one pass counted for station mode.
        QCOMPARE(fixture.station.stationDone(), 1);
    }

    // The outcome is passed as an int and cast back in the test. The "attempts" list gives the
    // attempt number expected in each record line, so its length is also the number of tries.
    void automaticRetry_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("attempts"); // the attempt of each record line
        QTest::addColumn<QString>("retryLine");
        // The pause of 0.3 s is the one a fixture made without arguments uses; the tests that pass
        // their own pause expect no such line.
        const QString notInSyncLine =
            QStringLiteral("Retry 1 of 2 in 0.3 s: stk500v2_getsync(): not in sync");
        const QString notInstalled = QStringLiteral("echo x >> \"$HOME/tries\"; echo \"Error during Upload: "
                                                    "Platform 'arduino:avr' not found: platform "
                                                    "arduino:avr is not installed\" >&2; exit 1");
        QTest::newRow("not in sync, then through: one retry")
            << 2 << notInSyncOnce << QByteArray(smallestImage) << int(UploadOutcome::Done) << QList<int>{1, 2}
            << notInSyncLine;
        // The expected line ends with a newline, so a reason cut short or followed by anything
        // else would not be found.
        QTest::newRow("a long reason stands whole in the transcript")
            << 2 << longReasonOnce << QByteArray(smallestImage) << int(UploadOutcome::Done)
            << QList<int>{1, 2} << "Retry 1 of 2 in 0.3 s: " + longReason + "\n";
        // The script would succeed on a second try, so its single record line shows that none was
        // made.
        QTest::newRow("no retries set: the failure stands")
            << 0 << notInSyncOnce << QByteArray(smallestImage) << int(UploadOutcome::Failed) << QList<int>{1}
            << QString();
        // Another try cannot install a core, so the failure stands although three retries are
        // allowed. The same goes for a refused image in the next row.
        QTest::newRow("the core is not installed: never retried")
            << 3 << notInstalled << QByteArray(smallestImage) << int(UploadOutcome::Failed) << QList<int>{1}
            << QString();
        QTest::newRow("a refused image: never retried")
            << 3 << notInSyncOnce << QByteArray(":0100000000FE\n:00000001FF\n") << int(UploadOutcome::Failed)
            << QList<int>{1} << QString();
    }

    void automaticRetry()
    {
        QFETCH(int, retries);
        QFETCH(QString, upload);
        QFETCH(QByteArray, image);
        QFETCH(int, result);
        QFETCH(QList<int>, attempts);
        QFETCH(QString, retryLine);
        const StandInDesk desk;
        desk.setUpload(upload);
        StationFixture fixture;
        fixture.station.setUploadRetries(retries);
        launchWith(fixture, desk, {acm0});
        const QString imagePath = imageIn(desk);
        // imageIn has just written the good image; the row's own bytes replace it before the image
        // is chosen, so the station reads only these.
        replaceFile(imagePath, image);
        fixture.station.setImage(imagePath);
        UploadJobTableModel rows(fixture.station.jobs());
        // Collects what the result cell shows as it changes, leaving out repeats, because "Retry 1
        // of 2" is gone again by the time the upload has ended.
        QStringList resultsShown;
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows, [&] {
            const QString shown = rows.index(0, UploadJobTableModel::ResultColumn).data().toString();
            if (resultsShown.isEmpty() || resultsShown.last() != shown)
                resultsShown.append(shown);
        });
        // Called for one board on purpose: uploadToBoards gives it a row, and the table checks
        // need one.
        fixture.station.uploadToBoards({fixture.station.boards().first().id});
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);

        const UploadJob* job = fixture.station.jobs().jobs().first();
        QCOMPARE(job->outcome(), UploadOutcome(result));
        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines.size(), attempts.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].value("attempt").toInt(), attempts[i]);
            // The total counts the first try as well: 2 retries make 3 attempts, and 0 retries
            // make 1. It is the same in each line, however many attempts were used.
            QCOMPARE(lines[i].value("attempts").toInt(), retries + 1);
        }
        const QString transcript = maskTimestamps(job->transcript().consoleOutput());
        // Both rows with two attempts allow two retries, which is why the headings below can say
        // "of 3" outright.
        if (attempts.size() == 2) {
            QCOMPARE(lines[0].value("outcome").toString(), QStringLiteral("failed"));
            QCOMPARE(lines[1].value("outcome").toString(), QStringLiteral("done"));
            QVERIFY2(resultsShown.contains(QStringLiteral("Retry 1 of 2")),
                     qPrintable(resultsShown.join('|')));
            const qsizetype first = transcript.indexOf("=== Attempt 1 of 3 ===");
            const qsizetype failed = transcript.indexOf("=== Upload Failed ===");
            const qsizetype retried = transcript.indexOf(retryLine);
            const qsizetype second = transcript.indexOf("=== Attempt 2 of 3 ===");
            // Each position must come after the one before it: first heading, failure,
            // announcement of the retry, second heading. A missing text gives -1 and breaks the
            // chain too.
            QVERIFY2(first >= 0 && failed > first && retried > failed && second > retried,
                     qPrintable(transcript));
            QVERIFY(transcript.endsWith("=== Upload Complete ===\n"));
        } else {
            QVERIFY2(!transcript.contains("Retry"), qPrintable(transcript));
        }
        // The headings depend on whether retries are allowed, not on whether one was needed, so a
        // job that fails for good on its first try still has one.
        QCOMPARE(transcript.contains("=== Attempt 1 of"), retries > 0);
    }

    void cancellingWhileARetryWaitsEndsTheJobCancelled()
    {
        const StandInDesk desk;
        desk.setUpload("echo 'avrdude: stk500v2_ReceiveMessage(): timeout' >&2; exit 1");
        // A pause of 30 s is longer than any wait in this test, so the cancelling is sure to meet
        // the retry still waiting.
        StationFixture fixture(std::chrono::milliseconds(300), {}, QString(), std::chrono::seconds(30));
        fixture.station.setUploadRetries(1);
        launchWith(fixture, desk, {acm0});
        fixture.station.setImage(imageIn(desk));
        fixture.station.uploadToBoards({fixture.station.boards().first().id});
        const UploadJob* job = fixture.station.jobs().jobs().first();
        QTRY_COMPARE_WITH_TIMEOUT(job->progressText(), QStringLiteral("Retry 1 of 1"), waitMs);
        // Between two attempts no tool is running, yet the station must count as uploading, or the
        // operator could not cancel.
        QVERIFY(fixture.station.isUploading());
        // Its row says that it waits, in the colour of waiting.
        const UploadJobTableModel rows(fixture.station.jobs());
        QVERIFY(
            rows.index(0, UploadJobTableModel::ResultColumn).data(UploadJobTableModel::WaitingRole).toBool());
        // Nothing has to be stopped while a retry waits, so the checks follow directly, without
        // waiting for events.
        fixture.station.cancelUploads();
        QVERIFY(!fixture.station.isUploading());
        QCOMPARE(job->outcome(), UploadOutcome::Cancelled);
        QVERIFY(maskTimestamps(job->transcript().consoleOutput()).endsWith("=== Upload Cancelled ===\n"));
        // The failed attempt wrote its line; the cancelled wait is not an attempt and adds none.
        QCOMPARE(fixture.recordLines().size(), 1);
    }

    // The copies left by the tool show the bytes it was really given, which the record's digest
    // alone would not prove.
    void aRetryFlashesWhatItsFirstAttemptRead()
    {
        const StandInDesk desk;
        // Every attempt leaves the image it was given to flash in a file of its own.
        desk.setUpload("cp \"$7\" \"$HOME/flashed-$(ls \"$HOME\" | grep -c '^flashed-')\"\n" + notInSyncOnce);
        // Two seconds between the attempts leave time to rewrite the image before the retry
        // starts.
        StationFixture fixture(std::chrono::milliseconds(300), {}, QString(), std::chrono::seconds(2));
        fixture.station.setUploadRetries(1);
        launchWith(fixture, desk, {acm0});
        const QString image = imageIn(desk);
        fixture.station.setImage(image);
        fixture.station.uploadToBoards({fixture.station.boards().first().id});
        const UploadJob* job = fixture.station.jobs().jobs().first();
        QTRY_COMPARE_WITH_TIMEOUT(job->progressText(), QStringLiteral("Retry 1 of 1"), waitMs);

        // A build rewrites the image while the retry waits: the retry still flashes the first bytes.
        replaceFile(image, ":0100000001FE\n:00000001FF\n");
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(job->outcome(), UploadOutcome::Done);
        // A missing copy gives a marker text instead of empty bytes, so the failed comparison says
        // that no attempt was made. The copies are numbered from 0, as each is named after the
        // count of those already there.
        const auto flashed = [&desk](int attempt) {
            QFile file(desk.home().path() + QStringLiteral("/flashed-%1").arg(attempt));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not flashed)");
        };
        QCOMPARE(flashed(0), QByteArray(smallestImage));
        QCOMPARE(flashed(1), QByteArray(smallestImage));
        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines.size(), 2);
        // The record must agree with the copies: both lines carry the digest of the image as it
        // was first read.
        QCOMPARE(lines[1].value("sha256"), lines[0].value("sha256"));
    }

    // The report is what gets an operator's change saved, so there must be one for each real
    // change and none for a request that changes nothing.
    void whatTheOperatorChangesThroughTheStationIsReported()
    {
        const StandInDesk desk;
        StationFixture fixture;
        QSignalSpy reported(&fixture.station, &Station::optionsChanged);
        // Reads the newest report only; the counts beside it tell whether there was a new one.
        const auto lastReported = [&reported] { return reported.last().first().value<StationOptions>(); };

        fixture.station.setUploadRetries(2);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(lastReported().retries, 2);
        fixture.station.setUploadRetries(2);
        QCOMPARE(reported.count(), 1);
        // 7 is above the limit and is brought down to maxRetries. It still differs from the 2 set
        // before, so it is reported as the second change.
        fixture.station.setUploadRetries(7);
        QCOMPARE(lastReported().retries, StationOptions::maxRetries);

        fixture.station.nameSlot("1-1.3", "  Left 1 ");
        QCOMPARE(reported.count(), 3);
        QCOMPARE(lastReported().slotNames.slotName("1-1.3"), QStringLiteral("Left 1"));
        // Neither call changes anything: the first gives no slot, and the second gives the name
        // that is kept already once its blanks are trimmed. The count stays at 3.
        fixture.station.nameSlot("", "Right");
        fixture.station.nameSlot("1-1.3", "Left 1");
        QCOMPARE(reported.count(), 3);

        launchWith(fixture, desk, {});
        // The launch itself reported nothing, so the fourth report is the one for station mode.
        fixture.station.setStationMode(true);
        QCOMPARE(reported.count(), 4);
        QVERIFY(lastReported().stationMode);
        QVERIFY(lastReported() == fixture.station.options());
    }

    // The counterpart of the test before: options handed in from outside are applied, but
    // reporting them back would present them as the operator's own change.
    void otherOptionsTakeEffectWithoutBeingReported()
    {
        const StandInDesk desk;
        desk.setUpload(notInSyncOnce);
        StationFixture fixture;
        QTemporaryDir otherRecord;
        StationOptions options = fixture.station.options();
        options.retries = 1;
        options.recordFolder = otherRecord.path();
        options.slotNames.nameSlot("1-1.3", "Left 1");
        options.stationMode = true;
        // Both spies are attached before the options are set, so the zero reports checked at the
        // end cover the whole test.
        QSignalSpy reported(&fixture.station, &Station::optionsChanged);
        QSignalSpy renamed(&fixture.station, &Station::slotNamesChanged);
        fixture.station.setOptions(options);
        QVERIFY(fixture.station.options() == options);
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(fixture.station.slotNames().slotName("1-1.3"), QStringLiteral("Left 1"));
        // Station mode waits for the boards to be followed, as at launch.
        QVERIFY(!fixture.station.stationMode());
        launchWith(fixture, desk, {acm0});
        QVERIFY(fixture.station.stationMode());

        // The retry and the record folder go with the next upload.
        fixture.station.setImage(imageIn(desk));
        // The script fails once, so reaching Done already needs the one retry that came with the
        // options.
        fixture.station.uploadToBoards({fixture.station.boards().first().id});
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.station.jobs().jobs().first()->outcome(), std::optional(UploadOutcome::Done));
        QCOMPARE(fixture.station.recorder().folder(), otherRecord.path());
        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines.size(), 2);
        // One retry makes two attempts in all, and each of them has its line in the new folder.
        // The check below shows that the fixture's own folder got none.
        QCOMPARE(lines[1].value("attempts").toInt(), 2);
        QVERIFY(!QFile::exists(fixture.recordFolder() + "/uploads.jsonl"));
        QCOMPARE(reported.count(), 0);
    }

    // With no serial number, only the slot can tell that a board is the same one. The test moves
    // it to another port in the same slot, then adds a second board elsewhere.
    void aBoardWithoutSerialNumberIsKnownByItsSlot()
    {
        const StandInDesk desk;
        QTemporaryDir sys;
        // The kernel renames the port when the board comes back into the same slot.
        addTty(sys.path(), "ttyACM0", "1-1/1-1.3");
        // ttyACM0 and ttyACM1 share the slot 1-1.3, which lets the test bring a board back under a
        // new port name.
        addTty(sys.path(), "ttyACM1", "1-1/1-1.3");
        addTty(sys.path(), "ttyACM2", "1-1/1-1.4");
        StationFixture fixture(std::chrono::milliseconds(300), {}, sys.path());
        launchWith(fixture, desk, {});
        fixture.station.setImage(imageIn(desk));
        fixture.station.nameSlot("1-1.3", "Left 1");
        fixture.station.setStationMode(true);
        UploadJobTableModel rows(fixture.station.jobs());
        rows.setSlotLabel(
            [&](const BoardIdentity& identity) { return fixture.station.slotNames().slotLabel(identity); });
        // Joins slot and port for each row, so one comparison shows how many rows there are, their
        // order and what they say.
        const auto slotsShown = [&] {
            QStringList shown;
            for (int row = 0; row < rows.rowCount(); ++row)
                shown << rows.index(row, UploadJobTableModel::SlotColumn).data().toString() + " " +
                             rows.index(row, UploadJobTableModel::PortColumn).data().toString();
            return shown;
        };

        desk.send(StandInDesk::megaAdded(acm0, ""));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // Taken while the board is still there, to be compared after it has returned on the other
        // port.
        const QUuid boardId = fixture.station.boards().first().id;
        desk.send(StandInDesk::removed(acm0));
        desk.send(StandInDesk::megaAdded(acm1, ""));
        // The second record line proves that the board was flashed again after being plugged back
        // in, which an unchanged row could not show.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // Back in its slot on another port: the same board, the same row, the same name.
        QCOMPARE(slotsShown(), QStringList{"Left 1 " + acm1});
        QCOMPARE(fixture.station.boards().first().id, boardId);

        // Another board in another slot gets a row of its own.
        desk.send(StandInDesk::megaAdded(acm2, ""));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 3, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // The new board's slot has no name, so its path stands in for one.
        QCOMPARE(slotsShown(), (QStringList{"Left 1 " + acm1, "1-1.4 " + acm2}));

        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines[1].value("slot").toString(), QStringLiteral("1-1.3"));
        QCOMPARE(lines[1].value("slotName").toString(), QStringLiteral("Left 1"));
        QCOMPARE(lines[2].value("slot").toString(), QStringLiteral("1-1.4"));
        // The record keeps the slot's path and its name apart, and leaves the name null where none
        // was given instead of repeating the path.
        QVERIFY(lines[2].value("slotName").isNull());
        // The names stay with the slots for the next launch.
        QCOMPARE(fixture.rememberedOptions.slotNames.slotName("1-1.3"), QStringLiteral("Left 1"));
        // Three uploads of the same bytes are one image with 3 done, although two ports and two
        // slots took part after the first.
        QCOMPARE(fixture.station.stationModeState().imageCounts().size(), 1);
        QCOMPARE(fixture.station.stationModeState().imageCounts().first().done, 3);
    }

    // Once the file changes, new boards wait until the operator confirms. The first board has been
    // flashed with the old image and is not flashed again.
    void aChangedImageHoldsNewBoardsUntilConfirmed()
    {
        const StandInDesk desk;
        StationFixture fixture;
        launchWith(fixture, desk, {});
        const QString image = imageIn(desk);
        fixture.station.setImage(image);
        fixture.station.setStationMode(true);
        desk.send(StandInDesk::megaAdded(acm0, "SN0"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 1, waitMs);

        // A build writes a new image over the chosen one.
        const QByteArray rebuilt(":0100000001FE\n:00000001FF\n");
        replaceFile(image, rebuilt);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.imageChanged(), waitMs);
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.boardsHeldForImage().size(), 1, waitMs);
        // Gives the held board time to be flashed by mistake; the record must still have only the
        // first board's line.
        QTest::qWait(300);
        QCOMPARE(fixture.recordLines().size(), 1);
        // Matched with a pattern because the time varies. The newline right after the 12 digits
        // shows that the digest is shortened.
        QVERIFY2(fixture.transcript().contains(QRegularExpression(
                     "\\[T\\] blink.hex changed on disk at \\d\\d:\\d\\d: 26 bytes, SHA-256 [0-9a-f]{12}\n")),
                 qPrintable(fixture.transcript()));
        QVERIFY(fixture.transcript().contains("[T] Station mode: /dev/ttyACM1 waits until the changed image "
                                              "is confirmed (Use the changed image)\n"));
        // Its row, its first, says so too.
        UploadJobTableModel rows(fixture.station.jobs());
        rows.setWaitingText([&fixture](const UploadJob& job) { return fixture.station.waitingText(job); });
        // The row is looked up by port and the result checked, since a negative row means that the
        // port has none.
        const int held = rows.rowOfPort(acm1);
        QVERIFY(held >= 0);
        QCOMPARE(rows.index(held, UploadJobTableModel::ResultColumn).data().toString(),
                 QStringLiteral("Waiting for the changed image (Use the changed image)"));
        QVERIFY(!rows.jobAt(held)->hasStarted());

        fixture.station.useChangedImage();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.recordLines().size(), 2, waitMs);
        const QList<QJsonObject> lines = fixture.recordLines();
        QCOMPARE(lines[1].value("port").toString(), acm1);
        // The digest is computed from the bytes written above, so it proves that the held board
        // got the rebuilt image and not the one accepted before.
        QCOMPARE(lines[1].value("sha256").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(rebuilt, QCryptographicHash::Sha256).toHex()));
        QVERIFY(lines[0].value("sha256") != lines[1].value("sha256"));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        // Counted per image since station mode was switched on.
        QCOMPARE(fixture.station.stationModeState().imageCounts().size(), 2);
    }

    // Without its image the station cannot flash the next board, so the mode must end and say why
    // instead of letting boards wait.
    void anImageThatVanishesStopsStationMode()
    {
        const StandInDesk desk;
        StationFixture fixture;
        launchWith(fixture, desk, {});
        const QString image = imageIn(desk);
        fixture.station.setImage(image);
        fixture.station.setStationMode(true);
        QTest::qWait(300); // the image has been read once
        QVERIFY(QFile::remove(image));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.stationMode(), waitMs);
        const QString said = "Station mode was switched off: " + image + " is no longer on disk.";
        QCOMPARE(fixture.errors, QStringList{said});
        QVERIFY2(fixture.transcript().contains("[T] " + said + "\n"), qPrintable(fixture.transcript()));
        // The saved option follows, so the mode that was switched off here is not remembered as
        // on.
        QVERIFY(!fixture.rememberedOptions.stationMode);
    }

    // Both folders hold files of the same names, so a restore that looked at the name alone would
    // choose the image in the browsed folder.
    void theRememberedImageComesOnlyFromTheRememberedFolder()
    {
        QTemporaryDir root;
        const QString remembered = root.filePath("remembered");
        const QString browsed = root.filePath("browsed");
        for (const QString& folder : {remembered, browsed}) {
            replaceFile(folder + "/blink.hex", smallestImage);
            replaceFile(folder + "/other.hex", smallestImage);
        }
        StationSettings settings(root.filePath("settings.ini"));
        settings.setFirmwareFolder(remembered);
        settings.setImageFileName("blink.hex");

        // The function takes the place of the folder dialog and answers at once with the browsed
        // folder.
        FirmwareFolder folder([&](const QString&) { return std::optional<QString>(browsed); });
        std::optional<QString> shownFolder;
        std::optional<QString> chosenImage;
        QObject::connect(
            &folder, &FirmwareFolder::listed, &folder,
            [&](const QStringList&, const std::optional<QString>& chosen) { chosenImage = chosen; });
        QSignalSpy listed(&folder, &FirmwareFolder::hexFilesLoaded);
        // The operator browses the moment the remembered folder is being listed.
        QObject::connect(&folder, &FirmwareFolder::folderChosen, &folder, [&](const QString& chosen) {
            // Records the folder last announced. The browsing is queued, so it begins only after
            // this signal has been handled, while the remembered folder's listing is still of
            // interest to the restore.
            shownFolder = chosen;
            if (chosen == remembered)
                QMetaObject::invokeMethod(
                    &folder, [&] { folder.selectHexDirectory(); }, Qt::QueuedConnection);
        });
        // Made after all the connections, because nothing else in this test sets off the listing
        // of the remembered folder.
        RememberedFirmware restore(folder, settings);
        QObject::connect(&restore, &RememberedFirmware::imageRestored, &restore,
                         [&](const QString& image) { chosenImage = image; });
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() >= 1, waitMs);
        // A late answer for the remembered folder has this long to choose its image by mistake.
        QTest::qWait(200);
        QCOMPARE(shownFolder, std::optional<QString>(browsed));
        QCOMPARE(chosenImage, std::nullopt);
        // Browsing replaces the saved folder as well, so the next start begins where the operator
        // went last.
        QCOMPARE(settings.firmwareFolder(), browsed);
    }

    // The folder decides, not the file name: each listed folder has a blink.hex. "/fw/./a/" counts
    // as "/fw/a" because the paths are compared by what they mean and not by their spelling.
    void theRememberedImageRule_data()
    {
        QTest::addColumn<QString>("listedFolder");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the remembered folder") << "/fw/a" << true;
        QTest::newRow("the same folder written otherwise") << "/fw/./a/" << true;
        QTest::newRow("another folder with a file of that name") << "/fw/b" << false;
    }

    void theRememberedImageRule()
    {
        QFETCH(QString, listedFolder);
        QFETCH(bool, chosen);
        // The remembered file is placed last, so a rule that took the first file would fail. The
        // expected path keeps the spelling of the listing.
        const QStringList files{listedFolder + "/other.hex", listedFolder + "/blink.hex"};
        QCOMPARE(RememberedFirmware::imageToChoose("/fw/a", "blink.hex", listedFolder, files),
                 chosen ? std::optional<QString>(files.last()) : std::nullopt);
    }

    // How many serial numbers are left follows the scheme the station is given, and says so when the
    // pool cannot be read (a number file that is not there), with the reason as an error.
    void theSerialNumbersLeftFollowTheScheme()
    {
        StationFixture fixture;
        // Without a scheme there is nothing to count, so the text is empty and does not say zero
        // or unknown.
        QCOMPARE(fixture.station.serialNumbersLeftText(), QString());
        QSignalSpy changed(&fixture.station, &Station::serialNumbersLeftChanged);
        StationOptions options = fixture.station.options();
        SerialNumberScheme scheme;
        scheme.address = 0x3D000;
        scheme.first = 1;
        scheme.last = 5;
        options.serialNumbers = scheme;
        fixture.station.setOptions(options);
        // The range 1 to 5 includes both ends, which gives 5 numbers. The pool is read in the
        // background, so the count is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.serialNumbersLeft(), std::optional<qint64>(5), waitMs);
        QCOMPARE(fixture.station.serialNumbersLeftText(), QStringLiteral("Serial numbers left: 5 of 1 to 5"));
        QVERIFY(!changed.isEmpty());

        // Naming a number file makes it the pool, although the range is still set. The expected
        // error shows that a relative name is looked for in the record folder.
        scheme.numberFile = QStringLiteral("missing.txt");
        options.serialNumbers = scheme;
        fixture.station.setOptions(options);
        QTRY_COMPARE_WITH_TIMEOUT(
            fixture.station.serialNumbersLeftText(),
            QStringLiteral("Serial numbers left: unknown, the pool missing.txt cannot be read"), waitMs);
        // Unknown is kept apart from none: an unreadable pool gives no number at all rather than
        // 0.
        QCOMPARE(fixture.station.serialNumbersLeft(), std::nullopt);
        QVERIFY2(!fixture.errors.isEmpty() &&
                     fixture.errors.last().startsWith("Cannot read the serial number file " +
                                                      fixture.recordFolder() + "/missing.txt: "),
                 qPrintable(fixture.errors.join(u'\n')));

        // Taking the scheme away needs no reading, so the text is empty at once and is checked
        // without waiting.
        options.serialNumbers.reset();
        fixture.station.setOptions(options);
        QCOMPARE(fixture.station.serialNumbersLeftText(), QString());
        QCOMPARE(fixture.station.serialNumbersLeft(), std::nullopt);
    }

    // Station > Serial Numbers: a scheme is taken for the uploads to come, and the numbers left follow
    // it, unless it cannot be used (naming its address), a production job sets the numbers, or station
    // mode numbers its boards from the pool it has.
    void aSchemeIsTakenUnlessItCannotBeOrIsNotTheOperators_data()
    {
        // A refused row expects the text of the scheme set before it, 5 of 1 to 5; the taken one
        // expects the new range, where 199 - 100 + 1 gives 100.
        QTest::addColumn<QString>("under"); // "job", "station mode", or nothing
        QTest::addColumn<quint32>("address");
        QTest::addColumn<bool>("off");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("leftText");
        QTest::newRow("taken") << QString() << quint32(0x3D000) << false << QString()
                               << "Serial numbers left: 100 of 100 to 199";
        QTest::newRow("off again") << QString() << quint32(0x3D000) << true << QString() << QString();
        // 0x3E000 is the bootloader's first byte and so already too high, while 0x3D000 in the
        // other rows lies 0x1000 bytes below it.
        QTest::newRow("refused by the scheme, naming its address")
            << QString() << quint32(0x3E000) << false
            << "The serial number's address 0x3E000 reaches into the bootloader (from 0x3E000)."
            << "Serial numbers left: 5 of 1 to 5";
        QTest::newRow("refused under a job") << "job" << quint32(0x3D000) << false
                                             << "The production job \"Controller v2 line\" sets the serial "
                                                "numbers: close the job to change it."
                                             << "Serial numbers left: 5 of 1 to 5";
        QTest::newRow("refused while station mode is on")
            << "station mode" << quint32(0x3D000) << false
            << "Station mode is on: switch it off to change the serial numbers."
            << "Serial numbers left: 5 of 1 to 5";
    }
    void aSchemeIsTakenUnlessItCannotBeOrIsNotTheOperators()
    {
        QFETCH(QString, under);
        QFETCH(quint32, address);
        QFETCH(bool, off);
        QFETCH(QString, refusal);
        QFETCH(QString, leftText);
        const StandInDesk desk;
        StationFixture fixture;
        StationOptions options = fixture.station.options();
        SerialNumberScheme before;
        before.address = 0x3D000;
        before.first = 1;
        before.last = 5;
        options.serialNumbers = before;
        if (under == u"job")
            options.job =
                JobIdentity{QStringLiteral("Controller v2 line"), QString(64, u'a'), {}, QString(64, u'b')};
        fixture.station.setOptions(options);
        if (under == u"station mode") {
            // Station mode comes on only once the boards are being followed, so this row needs a
            // launch, though no board.
            launchWith(fixture, desk, {});
            fixture.station.setStationMode(true);
            QVERIFY(fixture.station.stationMode());
        }
        // The first pool has to be counted before the scheme is changed, or a late count could be
        // taken for the result of the change.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.serialNumbersLeft(), std::optional<qint64>(5), waitMs);
        // Attached after the setup, so it sees only what setSerialNumbers reports.
        QSignalSpy reported(&fixture.station, &Station::optionsChanged);

        SerialNumberScheme chosen;
        chosen.address = address;
        chosen.first = 100;
        chosen.last = 199;
        const std::optional<SerialNumberScheme> scheme = off ? std::nullopt : std::optional(chosen);
        // The return value is the reason for refusing, and an empty one means that the scheme was
        // taken. Switching off passes no scheme at all.
        QCOMPARE(fixture.station.setSerialNumbers(scheme), refusal);
        QCOMPARE(fixture.station.serialNumbers(), refusal.isEmpty() ? scheme : std::optional(before));
        // A scheme set this way is the operator's own change and is reported once; a refused one
        // is not reported and leaves the old scheme in place.
        QCOMPARE(reported.count(), refusal.isEmpty() ? 1 : 0);
        if (refusal.isEmpty())
            QCOMPARE(reported.last().first().value<StationOptions>().serialNumbers, scheme);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.serialNumbersLeftText(), leftText, waitMs);
        // The same scheme again changes nothing and is never refused.
        QCOMPARE(fixture.station.setSerialNumbers(fixture.station.serialNumbers()), QString());
        QCOMPARE(reported.count(), refusal.isEmpty() ? 1 : 0);
    }

    // An upload under way when the scheme changes keeps the number it took and settles it in the pool it
    // took it from; the next board takes the new pool's first number, and the line of what is left follows
    // the new pool throughout.
    void anUploadUnderWaySettlesInItsOwnPool()
    {
        // The scheme is changed in the middle of an upload. The number taken must be settled in
        // its own pool, or one pool would keep it reserved and the other would lose a number it
        // had not given out.
        const StandInDesk desk;
        // The tool waits until the file "go" appears, so the test decides when the upload ends
        // instead of relying on a pause.
        desk.setUpload("echo 'avrdude: Writing | ###' >&2\n"
                       "while [ ! -f \"$HOME/go\" ]; do sleep 0.05; done\n"
                       "echo 'avrdude done.  Thank you.' >&2");
        StationFixture fixture;
        SerialNumberScheme first;
        first.address = 0x3D000;
        first.first = 1;
        first.last = 5;
        StationOptions options = fixture.station.options();
        options.serialNumbers = first;
        fixture.station.setOptions(options);
        launchWith(fixture, desk, {acm0});
        fixture.station.setImage(imageIn(desk));
        fixture.station.uploadToTickedBoards();
        QVERIFY(fixture.station.singleUpload());
        // The number must be taken from the first pool before the scheme is changed; otherwise the
        // upload could draw from the second.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.singleUpload()->flashedSerial(), QStringLiteral("1"),
                                  waitMs);

        // Only the range differs. The two ranges share no number, so any number tells which pool
        // it came from.
        SerialNumberScheme second = first;
        second.first = 1000;
        second.last = 1009;
        QCOMPARE(fixture.station.setSerialNumbers(second), QString());
        // 1000 to 1009 is 10 numbers, and all of them are left, as the running upload holds a
        // number of the other pool.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.serialNumbersLeftText(),
                                  QStringLiteral("Serial numbers left: 10 of 1000 to 1009"), waitMs);
        QVERIFY(fixture.station.isUploading());
        replaceFile(desk.home().path() + QStringLiteral("/go"), "");
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.station.singleUpload()->outcome(), UploadOutcome::Done);
        QCOMPARE(fixture.station.singleUpload()->flashedSerial(), QStringLiteral("1"));
        // Opens the pool afresh from the record folder, so the counts come from what was written
        // there and not from the station's memory.
        const auto settledIn = [&fixture](const SerialNumberScheme& scheme) {
            const SerialPool::Counts counts = SerialPool(scheme, fixture.recordFolder()).counts();
            return QList<qint64>{counts.left, counts.reserved, counts.used};
        };
        // One of the first pool's five numbers is used, four are left and none stays reserved.
        // Awaited, as the settling may be finished a little after the upload.
        QTRY_COMPARE_WITH_TIMEOUT(settledIn(first), (QList<qint64>{4, 0, 1}), waitMs);
        QCOMPARE(settledIn(second), (QList<qint64>{10, 0, 0}));
        QCOMPARE(fixture.station.serialNumbersLeftText(),
                 QStringLiteral("Serial numbers left: 10 of 1000 to 1009"));
        QCOMPARE(fixture.recordLines().last().value("flashedSerial").toString(), QStringLiteral("1"));

        // The next board is numbered from the pool set now.
        QFile::remove(desk.home().path() + QStringLiteral("/go"));
        replaceFile(desk.home().path() + QStringLiteral("/go"), "");
        // The board is still ticked after its single upload, so it can be flashed again without
        // ticking it. The file "go" is already there, so the tool does not wait this time.
        fixture.station.uploadToTickedBoards();
        QTRY_VERIFY_WITH_TIMEOUT(fixture.station.singleUpload()->hasEnded(), waitMs);
        QCOMPARE(fixture.station.singleUpload()->flashedSerial(), QStringLiteral("1000"));
        // 1000 is taken from the second pool's ten numbers, which leaves 9.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.serialNumbersLeftText(),
                                  QStringLiteral("Serial numbers left: 9 of 1000 to 1009"), waitMs);
    }
};

// No window or widget is made here, and the table models need only the core library, so the tests
// run without a display. The application object is still needed for the event loop that the waits
// rely on.
QTEST_GUILESS_MAIN(StationTest)
#include "tst_StationModel.moc"
