#include "FileBytes.h"
#include "StandInDesk.h"
#include "Transcript.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "station/UploadJob.h"
#include "ui/UploadJobTable.h"
#include "ui/UploadProgressBar.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;

// A stand-in arduino-cli whose watch prints what a test appends to ~/events, and whose upload succeeds
// on every port but ttyACM9, noting each port it uploads to in ~/uploads.
const QString toolBody = QStringLiteral(
    "case \"$1\" in\n"
    "  board) [ \"$3\" = --watch ] && exec tail -n +1 -F -s 0.05 \"$HOME/events\" 2>/dev/null; true ;;\n"
    "  upload)\n"
    "    echo \"$5\" >> \"$HOME/uploads\"\n"
    "    [ \"$5\" = /dev/ttyACM9 ] && { echo 'avrdude: ser_open(): can not open device' >&2; exit 1; }\n"
    "    sleep 0.2; echo 'avrdude: 1 bytes of flash verified' >&2 ;;\n"
    "  *) exit 9 ;;\n"
    "esac\n");

// Only makes the event's text; nothing happens until it is sent to the desk. The same text sent
// twice describes a board that is still plugged in, not a second one.
QString added(const QString& port, const QString& serialNumber)
{
    return StandInDesk::megaAdded(port, serialNumber);
}

QString removed(const QString& port)
{
    return StandInDesk::removed(port);
}

// The ports the stand-in uploaded to, in order.
QStringList uploadedPorts(const WindowDesk& desk)
{
    // The tool notes the port before it decides whether to fail, so failed uploads to ttyACM9 are
    // listed as well. A file that cannot be opened, as before the first upload, gives an empty
    // list, and skipping empty parts drops the piece after the last line break.
    QFile file(desk.home().path() + QStringLiteral("/uploads"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                          : QStringList();
}

// The stand-in above, and one image.
WindowDesk::Options watching()
{
    // Remembering is not set here, so the cases that prepare settings or relaunch the window
    // switch it on themselves.
    return {.tool = toolBody, .firstListingSettling = 300ms};
}

} // namespace

// Station mode through the window: which boards get the image, and the count of how it went.
class StationModeWindowTest : public QObject
{
    Q_OBJECT

    static QCheckBox* stationBox(WindowDriver& driver)
    {
        return driver.checkBox("Upload automatically when a board is plugged in");
    }

    // Launches with the image chosen, once the watch has told which boards were there.
    static void launch(WindowDriver& driver, bool chooseImage = true)
    {
        // The last wait is the important one: while the boards present are still being listed, a
        // board sent by the case could be taken for one that was there from the start, and station
        // mode would not flash it.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        if (chooseImage) {
            QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!driver.window().contentView().station().tracker().isListingBoardsPresent(),
                                 waitMs);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Follows the tally and the tool's notes side by side: one upload for the first board plugged
    // in, three after both boards are plugged in again, and four with the one that fails. What
    // must not be flashed is checked by the count of notes staying the same.
    void eachBoardPluggedInIsFlashedOnceUntilUnplugged()
    {
        const WindowDesk desk(watching());
        desk.boards().send(added("/dev/ttyACM0", "A")); // there from the start
        WindowDriver driver(desk.dependencies());
        launch(driver);
        // A failed check inside launch() returns only from launch(), so the case has to ask for
        // itself and stop, or it would go on with a window that is not ready.
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 1, waitMs);
        QCheckBox* station = stationBox(driver);
        QVERIFY(station && station->isVisible());
        // The tally is not shown at all while station mode is off, not even with zeros.
        QVERIFY(!driver.showsText("Done 0 · Failed 0"));
        QTest::mouseClick(station, Qt::LeftButton);
        QVERIFY(driver.state().stationMode());
        QVERIFY(driver.showsText("Done 0 · Failed 0"));

        // A board plugged in gets the image; the one that was there does not.
        desk.boards().send(added("/dev/ttyACM1", "B"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 1 · Failed 0"), waitMs);
        QCOMPARE(uploadedPorts(desk), QStringList{"/dev/ttyACM1"});
        // The time at the start of each line differs from run to run; masked as [T], the text can
        // be compared literally.
        const QString console = maskTimestamps(driver.state().consoleOutput());
        QVERIFY2(
            console.contains("[T] Station mode on: every board plugged in from now on gets the chosen image\n"
                             "[T] Station mode: uploading blink.hex to /dev/ttyACM1\n"),
            qPrintable(console));
        // Comparing the end of the console shows that nothing is printed after the summary of the
        // uploads.
        QVERIFY2(console.endsWith("[T] /dev/ttyACM1: Done\n[T] \n=== Uploads Finished: 1 Done, 0 Failed, 0 "
                                  "Cancelled ===\n"),
                 qPrintable(console));
        QVERIFY(driver.visible<UploadJobTable>());
        driver.saveScreenshot("station-mode");

        // Described again while still plugged in, it is not flashed twice; nor is it by Detect Boards.
        desk.boards().send(added("/dev/ttyACM1", "B"));
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isDetecting(), waitMs);
        // Something that must not happen cannot be waited for. The tool notes an upload right at
        // its start, so half a second gives a mistaken one time to appear in the file.
        QTest::qWait(500);
        QCOMPARE(uploadedPorts(desk).size(), 1);

        // Unplugged and plugged in again, it is flashed again; so is the board that was there from the start.
        desk.boards().send(removed("/dev/ttyACM1"));
        desk.boards().send(removed("/dev/ttyACM0"));
        // Both removals have to be taken in before the same ports come back, so that the boards
        // count as plugged in anew.
        QTRY_VERIFY_WITH_TIMEOUT(driver.boardRows().isEmpty(), waitMs);
        desk.boards().send(added("/dev/ttyACM1", "B"));
        desk.boards().send(added("/dev/ttyACM0", "A"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 3 · Failed 0"), waitMs);
        QStringList uploads = uploadedPorts(desk);
        // Two boards were plugged in at nearly the same time and their uploads may be noted in
        // either order, so the list is sorted before it is compared.
        uploads.sort();
        QCOMPARE(uploads, (QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM1"}));

        // A failure counts as one; then switched off, nothing is flashed.
        desk.boards().send(added("/dev/ttyACM9", "Z"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 3 · Failed 1"), waitMs);
        // A failed upload in station mode shows in the tally without opening an alert, which would
        // otherwise wait for an answer between boards.
        QVERIFY2(!driver.alert("Error"), qPrintable(driver.state().errorMessage()));
        QTest::mouseClick(station, Qt::LeftButton);
        QVERIFY(!driver.state().stationMode());
        QVERIFY(!driver.showsText("Done 3 · Failed 1"));
        desk.boards().send(added("/dev/ttyACM2", "C"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 4, waitMs);
        QTest::qWait(500);
        // The four notes are two for ttyACM1 and one each for ttyACM0 and ttyACM9. ttyACM2 has its
        // row in the board list, the fourth, but no upload.
        QCOMPARE(uploadedPorts(desk).size(), 4);
    }

    void aBoardWaitingForTheChangedImageSaysSoAndTheLastBarGoes()
    {
        const WindowDesk desk(watching());
        desk.boards().send(added("/dev/ttyACM0", "A")); // there from the start
        WindowDriver driver(desk.dependencies());
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        // The single upload leaves its bar under the button.
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("3. Upload Firmware")->isEnabled(), waitMs);
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QVERIFY(driver.visible<UploadProgressBar>());

        // Beside station mode's rows it is no longer so.
        QTest::mouseClick(stationBox(driver), Qt::LeftButton);
        desk.boards().send(added("/dev/ttyACM1", "B"));
        // The tally stands at 1 although two uploads went through: the one started by hand is not
        // station mode's and is not counted.
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 1 · Failed 0"), waitMs);
        QVERIFY(!driver.visible<UploadProgressBar>());
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QVERIFY(table);
        QCOMPARE(table->cellText("/dev/ttyACM1", UploadJobTable::ResultColumn), QStringLiteral("Done"));

        // The image changes; the board is plugged in again and waits: its row no longer says "Done".
        QFile image(driver.state().selectedHexFile().value());
        QVERIFY(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Still a valid Intel HEX image, so only the missing confirmation can hold the board back.
        // The first record's bytes 02, 00, 00, 00, 01 and 02 add up to 05, and its checksum FB
        // brings the sum to 00 in the low byte; the second record ends the file.
        image.write(":020000000102FB\n:00000001FF\n");
        image.close();
        // The station must have noticed the change before the board comes back; otherwise the
        // board could be flashed straight away without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(driver.window().contentView().station().imageChanged(), waitMs);
        desk.boards().send(removed("/dev/ttyACM1"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 1, waitMs);
        desk.boards().send(added("/dev/ttyACM1", "B"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains(
                                     "Station mode: /dev/ttyACM1 waits until the changed image is confirmed"),
                                 waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(table->cellText("/dev/ttyACM1", UploadJobTable::ResultColumn),
                                  QStringLiteral("Waiting for the changed image (Use the changed image)"),
                                  waitMs);
        QCOMPARE(table->cellText("/dev/ttyACM1", UploadJobTable::ProgressColumn), QStringLiteral("Waiting"));
        QCOMPARE(table->cellText("/dev/ttyACM1", UploadJobTable::TimeColumn), QString());
        const auto* rows = static_cast<UploadJobTableModel*>(table->model());
        const QModelIndex result = rows->index(rows->rowOfPort("/dev/ttyACM1"), UploadJobTable::ResultColumn);
        // The roles are checked besides the texts: the earlier outcome has to be gone from the
        // model's data, not just covered by the waiting sentence.
        QVERIFY(result.data(UploadJobTableModel::WaitingRole).toBool());
        QVERIFY(!result.data(UploadJobTableModel::OutcomeRole).isValid());

        // Confirmed, it is flashed and says how that went.
        QMenu* station = driver.menu("Station");
        QVERIFY(station);
        WindowDriver::trigger(*station, "Use the changed image");
        // The waiting board is flashed on the confirmation alone, without being plugged in again,
        // and brings the tally from 1 to 2.
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 2 · Failed 0"), waitMs);
        QCOMPARE(table->cellText("/dev/ttyACM1", UploadJobTable::ResultColumn), QStringLiteral("Done"));
        // The index holds just a row and a column, so it can be read again because the board's new
        // upload takes the same row.
        QVERIFY(!result.data(UploadJobTableModel::WaitingRole).toBool());
    }

    void stationModeDoesNotStartWithARefusedImage()
    {
        const WindowDesk desk(watching());
        // The first record is sound, but the second is one digit short of the end record
        // :00000001FF, so the image cannot be read as a whole. The file is replaced before the
        // window exists, so the window finds only this content.
        replaceFile(desk.imageFolder() + QStringLiteral("/blink.hex"), ":0100000000FF\n:0000001FF\n");
        WindowDriver driver(desk.dependencies());
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedImageReport().has_value(), waitMs);
        QVERIFY(!driver.state().selectedImageReport()->isAccepted());
        QTest::mouseClick(stationBox(driver), Qt::LeftButton);
        QVERIFY(!driver.state().stationMode());
        // The click ticked the box, and the refusal has to take the tick back so that the box
        // agrees with the state.
        QVERIFY(!stationBox(driver)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        // The reason is taken from the image's own report, so the alert must repeat it word for
        // word.
        QCOMPARE(driver.state().errorMessage(), "Station mode cannot start: this image cannot be uploaded: " +
                                                    driver.state().selectedImageReport()->refusal);
        driver.answer("Error", "OK");
        desk.boards().send(added("/dev/ttyACM1", "B"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), 1, waitMs);
        QTest::qWait(300);
        QVERIFY(uploadedPorts(desk).isEmpty());
    }

    // Each board plugged in gets the next number of the pool, shown in its row, with what is left under
    // the tally; the board that finds the pool empty stops station mode, saying why in an alert and the
    // console.
    void eachBoardGetsItsOwnSerialNumberUntilThePoolIsEmpty()
    {
        WindowDesk::Options options = watching();
        options.remembers = true;
        const WindowDesk desk(options);
        {
            // The inner block matters: QSettings writes its values out at the latest when it is
            // destroyed, so the pool is in the file before the window is built and reads it.
            QSettings settings(desk.settingsFile(), QSettings::IniFormat);
            settings.setValue(
                "station/serialNumbers",
                R"({"address": "0x100", "format": "ascii", "width": 3, "prefix": "N-", "first": 1,
                                  "last": 2})");
        }
        WindowDriver driver(desk.dependencies());
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Serial numbers left: 2 of 1 to 2"), waitMs);
        QTest::mouseClick(stationBox(driver), Qt::LeftButton);
        QVERIFY(driver.state().stationMode());

        desk.boards().send(added("/dev/ttyACM1", "B"));
        // The first board has to be done before the second is plugged in. That fixes who gets
        // which number: 1 goes to ttyACM1 and 2 to ttyACM2, written as N-001 and N-002 with a
        // width of three digits.
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 1 · Failed 0"), waitMs);
        desk.boards().send(added("/dev/ttyACM2", "C"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 2 · Failed 0"), waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QVERIFY(table);
        QCOMPARE(table->cellText("/dev/ttyACM1", UploadJobTable::FlashedSerialColumn),
                 QStringLiteral("N-001"));
        QCOMPARE(table->cellText("/dev/ttyACM2", UploadJobTable::FlashedSerialColumn),
                 QStringLiteral("N-002"));
        // The column can be hidden, so its cells being right is not enough; with numbers in use it
        // has to be shown.
        QVERIFY(!table->header()->isSectionHidden(UploadJobTable::FlashedSerialColumn));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Serial numbers left: 0 of 1 to 2"), waitMs);
        driver.saveScreenshot("serial-numbers");
        // Each row's own transcript says which number its board got, before the tool ran.
        for (const UploadJob* job : driver.window().contentView().station().jobs().jobs()) {
            // The expected text runs from the board's line over the number to the tool's first
            // line without a gap, so it fixes the order as well as the wording.
            const QString said = maskTimestamps(job->transcript().consoleOutput());
            const QString line =
                QStringLiteral("[T] Serial number %1 goes to 0x100.\n").arg(job->flashedSerial());
            QVERIFY2(said.contains("[T] Board: arduino:avr:mega:cpu=atmega2560\n" + line + "[T] avrdude: "),
                     qPrintable(said));
        }

        desk.boards().send(added("/dev/ttyACM3", "D"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        const QString sentence = QStringLiteral("No serial numbers are left in the pool 1 to 2.");
        QCOMPARE(driver.state().errorMessage(), sentence);
        QVERIFY(!driver.state().stationMode());
        QVERIFY(!stationBox(driver)->isChecked());
        // The reason comes first and the switching off directly after it, so a reader of the
        // console sees why the mode ended.
        QVERIFY2(maskTimestamps(driver.state().consoleOutput())
                     .contains("[T] " + sentence + "\n[T] Station mode off\n"),
                 qPrintable(driver.state().consoleOutput()));
        driver.answer("Error", "OK");
        // The third board was never given to the tool.
        QCOMPARE(uploadedPorts(desk), (QStringList{"/dev/ttyACM1", "/dev/ttyACM2"}));
        QCOMPARE(table->cellText("/dev/ttyACM3", UploadJobTable::FlashedSerialColumn), QString());
    }

    // The shift's tally: switching station mode off and on, or a relaunch, goes on counting; only
    // Station > Reset Counts starts it again.
    void theTallyOutlivesSwitchingOffAndRelaunchingUntilReset()
    {
        WindowDesk::Options options = watching();
        options.remembers = true;
        const WindowDesk desk(options);
        {
            WindowDriver driver(desk.dependencies());
            launch(driver);
            if (QTest::currentTestFailed())
                return;
            QTest::mouseClick(stationBox(driver), Qt::LeftButton);
            desk.boards().send(added("/dev/ttyACM1", "B"));
            desk.boards().send(added("/dev/ttyACM9", "Z"));
            QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 1 · Failed 1"), waitMs);
            // Besides the total there is a count for the image, told apart by its file name and
            // short hash. The hash is taken from the image report, so the test does not depend on
            // the file's content.
            QVERIFY(driver.showsText(QStringLiteral("blink.hex %1: 1 · Failed 1")
                                         .arg(driver.state().selectedImageReport()->shortSha256())));
            QTest::mouseClick(stationBox(driver), Qt::LeftButton);
            QVERIFY(!driver.state().stationMode());
            QTest::mouseClick(stationBox(driver), Qt::LeftButton);
            QVERIFY(driver.state().stationMode());
            QVERIFY(driver.showsText("Done 1 · Failed 1"));
            QLabel* counts = nullptr;
            for (QLabel* label : driver.window().findChildren<QLabel*>())
                counts = label->accessibleName() == u"Station mode uploads" ? label : counts;
            QVERIFY(counts);
            // Only the beginning is compared, because the time that follows differs from run to
            // run.
            QVERIFY2(counts->toolTip().startsWith("Counted since "), qPrintable(counts->toolTip()));
        }
        WindowDriver relaunched(desk.dependencies());
        launch(relaunched);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(relaunched.state().stationMode(), waitMs);
        QVERIFY(relaunched.showsText("Done 1 · Failed 1"));
        QMenu* menu = relaunched.menu("Station");
        QVERIFY(menu);
        WindowDriver::trigger(*menu, "Reset Counts");
        QVERIFY(relaunched.showsText("Done 0 · Failed 0"));
        // The reset has to clear the count kept for the image along with the total.
        QVERIFY(!relaunched.state().stationImageCounts().contains("blink.hex"));
        // Counting goes on from nothing.
        desk.boards().send(removed("/dev/ttyACM1"));
        desk.boards().send(added("/dev/ttyACM1", "B"));
        // One more upload makes 1, not 2, which shows that the old count is really gone. The
        // failure from before does not come back either.
        QTRY_VERIFY_WITH_TIMEOUT(relaunched.showsText("Done 1 · Failed 0"), waitMs);
    }

    // The console shows what the operator chose: the window's own stays chosen when a row comes and goes
    // under it, and a board's row that gives way to that board's next upload stays chosen.
    void theConsoleTheOperatorChoseStaysChosen()
    {
        const WindowDesk desk(watching());
        WindowDriver driver(desk.dependencies());
        launch(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(stationBox(driver), Qt::LeftButton);
        desk.boards().send(added("/dev/ttyACM1", "B"));
        desk.boards().send(added("/dev/ttyACM2", "C"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.showsText("Done 2 · Failed 0"), waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QVERIFY(table);
        auto& rows = static_cast<UploadJobTableModel&>(*table->model());
        // The row is looked up by its port at each call, since rows may come and go between two
        // selections.
        const auto selectRow = [&](const QString& port) {
            table->setCurrentIndex(rows.index(rows.rowOfPort(port), 0));
        };
        // Unplugs a board, plugs it in again and waits for its upload by the tally. The number
        // passed is the total so far, not the board's own: after the two first uploads, the two
        // calls below expect 3 and 4.
        const auto replug = [&](const QString& port, const QString& serialNumber, int done) {
            desk.boards().send(removed(port));
            desk.boards().send(added(port, serialNumber));
            QTRY_VERIFY_WITH_TIMEOUT(driver.showsText(QStringLiteral("Done %1 · Failed 0").arg(done)),
                                     waitMs);
        };

        // The window's own console chosen after a row was: a replugged board selects no row.
        selectRow("/dev/ttyACM1");
        QVERIFY(driver.showsText("Console Output: /dev/ttyACM1"));
        QTest::mouseClick(driver.button("Window Console"), Qt::LeftButton);
        QVERIFY(driver.showsText("Console Output"));
        replug("/dev/ttyACM1", "B", 3);
        QVERIFY(driver.showsText("Console Output"));
        // The button back to the window's console is there only while a row's console is shown, so
        // its absence confirms which one it is.
        QVERIFY(!driver.button("Window Console"));
        QVERIFY(!table->selectedJob());
        QCOMPARE(driver.readTranscript("Console Output"), driver.state().consoleOutput());

        // A board's row chosen: its next upload, in the same row, is what the console shows.
        selectRow("/dev/ttyACM2");
        // This pointer is checked only before the replug. The next upload takes over the row with
        // a job of its own, so the selected job is asked for again afterwards.
        const UploadJob* first = table->selectedJob();
        QVERIFY(first);
        replug("/dev/ttyACM2", "C", 4);
        QVERIFY(driver.showsText("Console Output: /dev/ttyACM2"));
        QVERIFY(table->selectedJob() && table->selectedJob()->board().board.port == "/dev/ttyACM2");
        const QString shown = driver.readTranscript("Console Output");
        QCOMPARE(shown, table->selectedJob()->transcript().consoleOutput());
        // Exactly one start heading shows that the transcript belongs to the new upload alone and
        // does not carry on the earlier one's.
        QCOMPARE(shown.count("=== Starting Upload ==="), 1);
        QVERIFY2(shown.contains("=== Upload Complete ==="), qPrintable(shown));
    }

    // Unlike a refused image, a missing one does not keep station mode from starting. The board is
    // passed over when it is plugged in, and the console names its port and the reason.
    void withoutAnImageABoardIsNotFlashedAndThatIsSaid()
    {
        const WindowDesk desk(watching());
        WindowDriver driver(desk.dependencies());
        launch(driver, false);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(stationBox(driver), Qt::LeftButton);
        desk.boards().send(added("/dev/ttyACM1", "B"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains(
                                     "Station mode: no firmware file is chosen, so /dev/ttyACM1 was "
                                     "not flashed"),
                                 waitMs);
        QVERIFY(uploadedPorts(desk).isEmpty());
    }
};

// Makes main() for this test class. It is a program of its own, separate from the menu tests, so
// both can define the same names in their unnamed namespaces.
QTEST_MAIN(StationModeWindowTest)
#include "tst_StationModeWindow.moc"
