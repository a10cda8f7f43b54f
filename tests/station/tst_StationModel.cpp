#include "ProcessProbe.h"
#include "StandInDesk.h"
#include "StandInImage.h"
#include "StationFixture.h"
#include "core/WindowState.h"
#include "firmware/FirmwareFolder.h"
#include "station/RememberedFirmware.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int waitMs = 20000;
const QString acm0 = QStringLiteral("/dev/ttyACM0");
const QString acm1 = QStringLiteral("/dev/ttyACM1");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// The station without a window: which boards are ticked, when uploads start, what ends them, and what the
// operator is told, against stand-in boards.
class StationTest : public QObject
{
    Q_OBJECT

    // Starts the watch with these boards already plugged in, and waits until their listing has settled.
    static void launchWith(StationFixture& fixture, const StandInDesk& desk, const QStringList& ports)
    {
        for (const QString& port : ports)
            desk.send(StandInDesk::megaAdded(port, "SN" + port.right(1)));
        QSignalSpy settled(&fixture.station.tracker(), &BoardTracker::firstListingSettled);
        fixture.station.startWatching();
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, waitMs);
        QCOMPARE(fixture.boardPorts(), ports);
    }

    QString imageIn(const StandInDesk& desk)
    {
        const QString image = desk.home().scratchPath() + QStringLiteral("/blink.hex");
        writeFile(image, smallestImage);
        return image;
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void twoBoardsAtLaunchLeaveNothingTicked()
    {
        const StandInDesk desk;
        StationFixture fixture;
        // While the first listing arrives, nothing is ticked even for a moment.
        QList<QList<QUuid>> tickedOnTheWay;
        QObject::connect(&fixture.station, &Station::boardsChanged, &fixture.station,
                         [&] { tickedOnTheWay.append(fixture.station.tickedBoardIds()); });
        launchWith(fixture, desk, {acm0, acm1});
        for (const QList<QUuid>& ticked : tickedOnTheWay)
            QVERIFY(ticked.isEmpty());
        QVERIFY(fixture.tickedPorts().isEmpty());
    }

    void aRememberedBoardThatIsAbsentIsForgottenAndTheLoneBoardTicked()
    {
        const StandInDesk desk;
        QTemporaryDir folder;
        const QString settingsFile = folder.filePath("settings.ini");
        StationSettings(settingsFile).setTickedBoards({BoardIdentity{"/dev/ttyACM7", "SN7"}});
        {
            StationFixture fixture(std::chrono::milliseconds(300), settingsFile);
            launchWith(fixture, desk, {acm1});
            QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
            desk.write("listing", acm1 + " serial Serial Port (USB) Arduino Mega\n");
            fixture.station.detectBoards();
            QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
            QCOMPARE(fixture.tickedPorts(), QStringList{acm1});
        }
        // The absent board is not saved again: the next launch remembers what was ticked.
        QCOMPARE(StationSettings(settingsFile).tickedBoards(), (QList<BoardIdentity>{{acm1, "SN1"}}));
    }

    void aPortListedTwiceIsOneBoard()
    {
        const StandInDesk desk;
        desk.write("listing", "Port Protocol Type Board Name\n" + acm0 + " serial Serial Port (USB) Arduino Mega\n" +
                                  acm0 + " serial Serial Port (USB) Arduino Mega 2560\n");
        StationFixture fixture;
        fixture.station.setImage(imageIn(desk));
        fixture.station.detectBoards();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isDetecting(), waitMs);
        QCOMPARE(fixture.boardPorts(), QStringList{acm0});
        QCOMPARE(fixture.tickedPorts(), QStringList{acm0});
        QVERIFY(fixture.transcript().contains("Found 1 USB serial board(s)\n"));
        fixture.station.uploadToTickedBoards();
        QVERIFY(fixture.station.singleUpload());
        QVERIFY(fixture.station.jobs().jobs().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
    }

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
        QCOMPARE(fixture.boardPorts(), (QStringList{acm0, acm1}));
        QVERIFY2(fixture.transcript().contains("[T] " + line + "\n"), qPrintable(fixture.transcript()));
        QVERIFY(!fixture.transcript().contains("Please check connection"));
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desk.home().path() + "/upload.pid"), waitMs);
        QFile pidFile(desk.home().path() + "/upload.pid");
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t tool = pid_t(pidFile.readAll().trimmed().toInt());

        desk.send(StandInDesk::removed(acm0));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        QCOMPARE(fixture.station.singleUpload()->uploadResult().outcome, UploadOutcome::Failed);
        QVERIFY(fixture.transcript().endsWith(
            "[T] \n=== Upload Failed ===\n[T] Error: the board was unplugged during the upload\n"));
        QCOMPARE(fixture.alerts.size(), 1);
        QCOMPARE(fixture.alerts.first().error,
                 QStringLiteral("Upload failed: the board was unplugged during the upload"));
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(tool), waitMs);
    }

    void aRowPulledOutFailsAloneWithTheReason()
    {
        const StandInDesk desk;
        desk.setUpload("if [ \"$port\" = /dev/ttyACM1 ]; then exec sleep 1000; fi; sleep 0.5; echo done >&2");
        StationFixture fixture;
        launchWith(fixture, desk, {acm0, acm1});
        fixture.station.setImage(imageIn(desk));
        fixture.tick({acm0, acm1});
        fixture.station.uploadToTickedBoards();
        QCOMPARE(fixture.station.jobs().jobs().size(), 2);
        desk.send(StandInDesk::removed(acm1));
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        const UploadJob* pulled = fixture.station.jobs().jobs().at(1);
        QCOMPARE(pulled->result(), UploadJob::Result::Failed);
        QCOMPARE(pulled->resultText(), QStringLiteral("Failed: the board was unplugged during the upload"));
        QCOMPARE(fixture.station.jobs().jobs().at(0)->result(), UploadJob::Result::Done);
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
        QCOMPARE(line.value("arduinoCliVersion").toString(), QStringLiteral("unknown"));
    }

    void boardsPluggedInDuringTheSingleUploadWaitForItsResultAndAlert()
    {
        const StandInDesk desk;
        desk.setUpload("if [ \"$port\" = /dev/ttyACM0 ]; then sleep 1; "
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
                             QVERIFY(fixture.station.jobs().jobs().isEmpty());
                             if (alerts.coreMissing)
                                 fixture.station.setCoreWorkPending(true);
                         });
        desk.send(StandInDesk::megaAdded(acm1, "SN1"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.boardPorts().size(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.singleUpload()->isRunning(), waitMs);
        QCOMPARE(fixture.alerts.size(), 1);
        QVERIFY(fixture.alerts.first().coreMissing);
        QTest::qWait(300);
        QVERIFY2(fixture.station.jobs().jobs().isEmpty(), "a board started while the core alert was up");

        // The alert answered (or the installation over), the waiting board gets its upload, after the
        // single upload's ending.
        fixture.station.setCoreWorkPending(false);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.station.jobs().jobs().size(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.station.isUploading(), waitMs);
        const QString transcript = fixture.transcript();
        const qsizetype ended = transcript.indexOf("=== Upload Failed ===");
        const qsizetype started = transcript.indexOf("Station mode: uploading blink.hex to /dev/ttyACM1");
        QVERIFY2(ended >= 0 && started > ended, qPrintable(transcript));
        QCOMPARE(fixture.station.jobs().jobs().first()->result(), UploadJob::Result::Done);
        QCOMPARE(fixture.station.stationDone(), 1);
    }

    void theRememberedImageComesOnlyFromTheRememberedFolder()
    {
        QTemporaryDir root;
        const QString remembered = root.filePath("remembered");
        const QString browsed = root.filePath("browsed");
        for (const QString& folder : {remembered, browsed}) {
            writeFile(folder + "/blink.hex", smallestImage);
            writeFile(folder + "/other.hex", smallestImage);
        }
        StationSettings settings(root.filePath("settings.ini"));
        settings.setFirmwareFolder(remembered);
        settings.setImageFileName("blink.hex");

        WindowState state;
        FirmwareFolder folder(state, [&](const QString&) { return std::optional<QString>(browsed); });
        QSignalSpy listed(&folder, &FirmwareFolder::hexFilesLoaded);
        // The operator browses the moment the remembered folder is being listed.
        bool browsedAway = false;
        QObject::connect(&state, &WindowState::hexDirectoryChanged, &state, [&] {
            if (!browsedAway && state.hexDirectory() == remembered) {
                browsedAway = true;
                folder.selectHexDirectory();
            }
        });
        const RememberedFirmware restore(state, folder, settings);
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() >= 1, waitMs);
        QTest::qWait(200);
        QCOMPARE(state.hexDirectory(), std::optional<QString>(browsed));
        QCOMPARE(state.selectedHexFile(), std::nullopt);
    }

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
        const QStringList files{listedFolder + "/other.hex", listedFolder + "/blink.hex"};
        QCOMPARE(RememberedFirmware::imageToChoose("/fw/a", "blink.hex", listedFolder, files),
                 chosen ? std::optional<QString>(files.last()) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(StationTest)
#include "tst_StationModel.moc"
