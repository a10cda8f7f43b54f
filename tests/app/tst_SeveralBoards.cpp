/*
 * Drives the whole window through uploads to several boards at once, with a shell script in place
 * of arduino-cli whose behaviour depends on the port it is given. A test writes a board listing,
 * launches the window, ticks the boards and uploads, then compares the row texts, the console, the
 * alerts and the upload record. The script leaves files in the desk's home, which is how the tests
 * learn that an upload is really running and which process must die on a cancel. Ports therefore
 * decide the outcome, and the counts expected below follow from the ports a test lists.
 */
#include "ProcessProbe.h"
#include "Transcript.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "station/UploadRecord.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Upper limit in milliseconds for one polled condition. The polling macros go on as soon as the
// condition holds, so a long limit costs time in failing runs only.
constexpr int waitMs = 20000;

// A stand-in arduino-cli listing the boards on ~/listing, whose upload does what the port says:
// ACM0 and ACM4 succeed, ACM1 misses the core, ACM2 and ACM5 hang until cancelled (leaving their pid in
// ~/hung-PORT), ACM3 gets no answer from the board. Its watch sees nothing come or go.
const QString toolBody = QStringLiteral(
    "case \"$1\" in\n"
    "  board) [ \"$3\" = --watch ] && exec sleep 1000; cat \"$HOME/listing\" ;;\n"
    "  upload)\n"
    "    echo \"avrdude: opening $5\" >&2\n"
    "    case \"$5\" in\n"
    "      /dev/ttyACM0|/dev/ttyACM4) sleep 0.3; echo 'avrdude: 1 bytes of flash verified' >&2 ;;\n"
    "      /dev/ttyACM1) echo 'Error during Upload: platform arduino:avr is not installed' >&2; exit 1 ;;\n"
    "      /dev/ttyACM2|/dev/ttyACM5) echo $$ > \"$HOME/hung-${5##*/}\"; exec sleep 1000 ;;\n"
    "      /dev/ttyACM3) echo 'avrdude: stk500v2_getsync(): timeout communicating with programmer; the board "
    "did not answer its bootloader in the time allowed, so nothing was written' >&2\n"
    "                    echo 'Failed uploading: uploading error: exit status 1' >&2; exit 1 ;;\n"
    "    esac ;;\n"
    "  *) exit 9 ;;\n"
    "esac\n");

// ACM3's reason: longer than a row has room for.
const QString longReason =
    QStringLiteral("stk500v2_getsync(): timeout communicating with programmer; the board did "
                   "not answer its bootloader in the time allowed, so nothing was written");

// The text the window shows for a board in the listing. It has to match exactly, because boards
// are chosen and compared by this text: 0 gives "/dev/ttyACM0 - serial Mega".
QString rowFor(int number)
{
    return QStringLiteral("/dev/ttyACM%1 - serial Mega").arg(number);
}

// The stand-in above, listing boards on these ports.
WindowDesk::Options listingBoardsOn(const QList<int>& ports)
{
    // The header row comes first, then one row for each port in the order given; {0, 1, 3} makes
    // four lines.
    QString listing = QStringLiteral("Port Protocol Type\n");
    for (const int number : ports)
        listing += QStringLiteral("/dev/ttyACM%1 serial Mega\n").arg(number);
    return {.tool = toolBody, .listing = listing};
}

// Process id of an upload that hangs on this port, or 0 while there is none. A missing file gives
// 0, and so does one the shell has created but not yet filled, since an empty text converts to 0.
// The script writes its own id and then replaces itself with sleep through exec, so the id stays
// that of the hanging process.
pid_t hungPid(const WindowDesk& desk, int number)
{
    QFile file(desk.home().path() + QStringLiteral("/hung-ttyACM%1").arg(number));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

// Counts line ends in the upload record, one for each finished record; 0 when the file is not
// there yet.
qsizetype recordLines(const WindowDesk& desk)
{
    QFile file(desk.recordFolder() + QStringLiteral("/uploads.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

} // namespace

// Ticking several boards and uploading to all of them at once through the window.
class SeveralBoardsTest : public QObject
{
    Q_OBJECT

    // Launches, chooses the image and detects the listed boards, none of them ticked.
    static void launchWithBoards(WindowDriver& driver, int count)
    {
        // A check that fails in here returns from this helper alone, not from the test that called
        // it. That is why callers ask currentTestFailed() right after the call and stop.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        QTest::mouseClick(driver.button("Detect Boards"), Qt::LeftButton);
        // Waits for the rows to appear, so that ticking right after this call finds all the
        // boards.
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows().size(), count, waitMs);
    }

    // Text of one cell in the row of this port. "<no row>" covers both a table that is not visible
    // and a port without a row, and keeps them apart from an empty cell, which is what a running
    // upload has as its result.
    static QString cell(WindowDriver& driver, const QString& port, UploadJobTable::Column column)
    {
        UploadJobTable* table = driver.visible<UploadJobTable>();
        const int row = table ? static_cast<UploadJobTableModel*>(table->model())->rowOfPort(port) : -1;
        return row < 0 ? QStringLiteral("<no row>") : table->model()->index(row, column).data().toString();
    }

    // Finds a button by its accessible name where the text would not tell it apart, as with
    // "Cancel". Buttons hidden within the window are passed over; nullptr when none is left.
    static QPushButton* buttonNamed(WindowDriver& driver, const QString& name)
    {
        for (QPushButton* button : driver.window().findChildren<QPushButton*>()) {
            if (button->accessibleName() == name && button->isVisibleTo(&driver.window()))
                return button;
        }
        return nullptr;
    }

    static QString resultOf(WindowDriver& driver, const QString& port)
    {
        return cell(driver, port, UploadJobTable::ResultColumn);
    }

private Q_SLOTS:
    // Fixes the locale, so that formatted texts do not depend on the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void severalBoardsUploadSideBySideEachWithItsTranscript()
    {
        // One port for each outcome: 0 succeeds, 1 lacks the core, 3 gets no answer. The desk is
        // declared before the driver so that it is destroyed after it.
        const WindowDesk desk(listingBoardsOn({0, 1, 3}));
        WindowDriver driver(desk.dependencies());
        launchWithBoards(driver, 3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!driver.visible<UploadJobTable>());
        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QCOMPARE(driver.chosenBoardRows(), (QStringList{rowFor(0), rowFor(1), rowFor(3)}));
        QPushButton* upload = driver.button("Upload to 3 boards");
        QVERIFY(upload && upload->isEnabled());
        // Kept so that the batch's own lines can be cut out of the console later. This relies on
        // the console only growing in between.
        const QString before = driver.state().consoleOutput();

        QTest::mouseClick(upload, Qt::LeftButton);
        // Checked without waiting: the click itself has to start the batch.
        QVERIFY(driver.state().isUploading());
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QCOMPARE(resultOf(driver, "/dev/ttyACM0"), QStringLiteral("Done"));
        QCOMPARE(resultOf(driver, "/dev/ttyACM1"),
                 QStringLiteral("Failed: the Arduino AVR core is not installed"));
        // The row has the short reason, its tooltip the whole one.
        const QString shortResult = resultOf(driver, "/dev/ttyACM3");
        // The ending is the single character for an ellipsis, not three full stops.
        QVERIFY2(shortResult.startsWith("Failed: stk500v2_getsync(): timeout") && shortResult.endsWith(u'…'),
                 qPrintable(shortResult));
        {
            UploadJobTable* rows = driver.visible<UploadJobTable>();
            const int row = static_cast<UploadJobTableModel*>(rows->model())->rowOfPort("/dev/ttyACM3");
            QCOMPARE(rows->model()->index(row, UploadJobTable::ResultColumn).data(Qt::ToolTipRole).toString(),
                     "Failed: " + longReason);
        }
        QCOMPARE(cell(driver, "/dev/ttyACM0", UploadJobTable::BoardColumn), QStringLiteral("serial Mega"));
        // The last digit is left open, since the script sleeps 0.3 s and the rest depends on the
        // machine.
        QVERIFY(cell(driver, "/dev/ttyACM0", UploadJobTable::TimeColumn).startsWith("0:0"));
        // avrdude's word that the image is verified.
        QCOMPARE(cell(driver, "/dev/ttyACM0", UploadJobTable::ProgressColumn), QStringLiteral("Done"));
        // Failed uploads are recorded too: one done and two failed make three lines.
        QCOMPARE(recordLines(desk), 3);

        // The window's console tells the batch in short; each board's transcript is its own.
        const QString added = maskTimestamps(driver.state().consoleOutput().sliced(before.size()));
        QVERIFY2(added.startsWith("[T] \n=== Starting Upload to 3 Boards ===\n[T] Firmware: blink.hex\n"),
                 qPrintable(added));
        QVERIFY2(added.contains("[T] /dev/ttyACM0: Done\n"), qPrintable(added));
        // No console line is shortened.
        QVERIFY2(added.contains("[T] /dev/ttyACM3: Failed: " + longReason + "\n"), qPrintable(added));
        // Port 0 is the one done; ports 1 and 3 are the two failed, the missing core included.
        QVERIFY2(added.endsWith("[T] \n=== Uploads Finished: 1 Done, 2 Failed, 0 Cancelled ===\n"),
                 qPrintable(added));
        // The tool's own output belongs in the boards' transcripts and must not reach the window's
        // console.
        QVERIFY(!added.contains("avrdude"));

        // The missing core is asked about once for the batch, and the other failure is said in one alert.
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Arduino AVR Core Required"), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        // Two boards failed but the alert counts one, because port 1's missing core has its own
        // question.
        QCOMPARE(driver.state().errorMessage(),
                 "The upload failed on 1 board:\n\n/dev/ttyACM3: Failed: " + longReason +
                     "\n\nSelect a board's row to read its transcript.");
        // Hidden message boxes are found as children too, so visible ones alone are counted.
        int coreAlerts = 0;
        for (QMessageBox* box : driver.window().findChildren<QMessageBox*>())
            coreAlerts += box->isVisible() && box->windowTitle() == "Arduino AVR Core Required";
        QCOMPARE(coreAlerts, 1);
        driver.answer("Error", "OK");
        driver.answer("Arduino AVR Core Required", "Cancel");

        // Selecting a row shows that board's transcript; Copy and Save take what is shown.
        UploadJobTable* table = driver.visible<UploadJobTable>();
        table->setCurrentIndex(table->model()->index(
            static_cast<UploadJobTableModel*>(table->model())->rowOfPort("/dev/ttyACM3"), 0));
        const QString shown = driver.readTranscript("Console Output");
        QVERIFY2(maskTimestamps(shown).startsWith("[T] \n=== Starting Upload ===\n[T] Port: /dev/ttyACM3\n"),
                 qPrintable(shown));
        QVERIFY(shown.contains("timeout communicating with programmer"));
        QVERIFY(!shown.contains("/dev/ttyACM0"));
        QVERIFY(driver.showsText("Console Output: /dev/ttyACM3"));
        // Emptied first, so that the comparison cannot pass on text left there earlier.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(driver.button("Copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), shown);

        // Back to the window's own console.
        QTest::mouseClick(driver.button("Window Console"), Qt::LeftButton);
        QCOMPARE(driver.readTranscript("Console Output"), driver.state().consoleOutput());
        QVERIFY(driver.showsText("Console Output"));
        QVERIFY(!driver.button("Window Console"));

        // One board ticked is the single upload of before: its bar, its words, no rows.
        driver.chooseBoard(rowFor(0));
        // With a single board chosen the button carries its ordinary label again, and is looked up
        // by it.
        QTRY_VERIFY(driver.button("3. Upload Firmware")->isEnabled());
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QVERIFY(maskTimestamps(driver.state().consoleOutput()).endsWith("[T] \n=== Upload Complete ===\n"));
        QVERIFY(!driver.visible<UploadJobTable>());
        // The three lines of the batch and one for this upload.
        QCOMPARE(recordLines(desk), 4);
    }

    void oneRowOrAllOfThemCanBeCancelled()
    {
        // Port 4 finishes by itself while 2 and 5 hang, so a cancel can be checked against a
        // finished and a running neighbour.
        const WindowDesk desk(listingBoardsOn({2, 4, 5}));
        WindowDriver driver(desk.dependencies());
        launchWithBoards(driver, 3);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QTest::mouseClick(driver.button("Upload to 3 boards"), Qt::LeftButton);
        // Cancelling before both ids are written would leave nothing to check the processes by.
        QTRY_VERIFY_WITH_TIMEOUT(hungPid(desk, 2) != 0 && hungPid(desk, 5) != 0, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(resultOf(driver, "/dev/ttyACM4"), QStringLiteral("Done"), waitMs);
        QCOMPARE(driver.button("Cancel All")->accessibleName(), QStringLiteral("Cancel all uploads"));

        // One row's Cancel ends that upload alone.
        auto* cancelTwo =
            qobject_cast<QPushButton*>(driver.visible<UploadJobTable>()->cancelButton("/dev/ttyACM2"));
        QVERIFY(cancelTwo && cancelTwo->isVisible());
        QTest::mouseClick(cancelTwo, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(resultOf(driver, "/dev/ttyACM2"), QStringLiteral("Cancelled"), waitMs);
        // Polled, since the row's text alone does not show that the process has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(hungPid(desk, 2)), waitMs);
        QVERIFY(isAlive(hungPid(desk, 5)));
        // An empty result means that this upload has not ended.
        QCOMPARE(resultOf(driver, "/dev/ttyACM5"), QString());
        QVERIFY(driver.state().isUploading());
        QPushButton* cancel = buttonNamed(driver, "Cancel upload");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

        // Cancel beside the button ends the rest.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(resultOf(driver, "/dev/ttyACM5"), QStringLiteral("Cancelled"), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        // Not polled: once the window says it is no longer uploading, the process has to be gone
        // already.
        QVERIFY(!isAlive(hungPid(desk, 5)));
        QVERIFY(!driver.alert("Error"));
        QVERIFY(maskTimestamps(driver.state().consoleOutput())
                    .endsWith("[T] \n=== Uploads Finished: 1 Done, 0 Failed, 2 Cancelled ===\n"));
        // Cancelled uploads are recorded as well: one done and two cancelled.
        QCOMPARE(recordLines(desk), 3);
    }

    void aLateClickWhereCancelAllWasStartsNothing()
    {
        // Both ports hang, so the batch cannot end before Cancel All is clicked.
        const WindowDesk desk(listingBoardsOn({2, 5}));
        WindowDriver driver(desk.dependencies());
        launchWithBoards(driver, 2);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.checkBox("Select all"), Qt::LeftButton);
        QTest::mouseClick(driver.button("Upload to 2 boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(hungPid(desk, 2) != 0 && hungPid(desk, 5) != 0, waitMs);
        QPushButton* cancelAll = driver.button("Cancel All");
        QVERIFY(cancelAll);
        // Taken in screen coordinates before the click, while Cancel All is still shown;
        // afterwards the same point is mapped into the button that takes its place.
        const QPoint where = cancelAll->mapToGlobal(cancelAll->rect().center());
        QTest::mouseClick(cancelAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);

        // The cancelled boards are still to be flashed; the button stands where Cancel All was.
        QCOMPARE(driver.chosenBoardRows(), (QStringList{rowFor(2), rowFor(5)}));
        QPushButton* upload = driver.button("Upload to 2 boards");
        QVERIFY(upload);
        QTRY_VERIFY_WITH_TIMEOUT(!cancelAll->isVisible(), waitMs);
        // Where the row's buttons stand once its layout has settled.
        QTRY_VERIFY_WITH_TIMEOUT(upload->rect().contains(upload->mapFromGlobal(where)), waitMs);
        const QPoint at = upload->mapFromGlobal(where);
        // A second click on Cancel All lands on the button, which takes none for a moment.
        QTest::mouseClick(upload, Qt::LeftButton, {}, at);
        // The count is checked as well as the state: one heading is the first batch's, so the late
        // click has added none.
        QVERIFY(!driver.state().isUploading());
        QCOMPARE(driver.state().consoleOutput().count("=== Starting Upload to 2 Boards ==="), 1);

        // Then it does.
        QTRY_VERIFY_WITH_TIMEOUT(upload->isEnabled(), waitMs);
        QTest::mouseClick(upload, Qt::LeftButton);
        QVERIFY(driver.state().isUploading());
        // The first batch and this one, so the button works again once it is enabled.
        QCOMPARE(driver.state().consoleOutput().count("=== Starting Upload to 2 Boards ==="), 2);
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("Cancel All"), waitMs);
        // Ends the second batch too, whose uploads would otherwise hang on beyond the test's
        // checks.
        QTest::mouseClick(driver.button("Cancel All"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
    }
};

// Supplies main() with the application object that widgets need, and runs the private slots as
// tests.
QTEST_MAIN(SeveralBoardsTest)
#include "tst_SeveralBoards.moc"
