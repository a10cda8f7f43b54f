/*
 * Drives the real window against simulated boards and checks three accounts of an upload against
 * each other: the table's cells, the records read back from disk and the image the boards run.
 * Each case builds its own BenchHome, installs the core and plugs boards in before it opens the
 * window. The upload cases then pick the image and wait for the rows, start uploads by a button or
 * by plugging a board in under station mode, and read the records once isUploading has turned
 * false. Changes that reach the window in their own time are polled with the QTRY macros; a plain
 * QCOMPARE marks a state that must already hold.
 */
#include "BenchHome.h"
#include "BenchWindow.h"
#include "BoardGreeting.h"
#include "RecordedUploads.h"
#include "SerialMonitor.h"
#include "Transcript.h"
#include "WindowDriver.h"
#include "station/SlotNaming.h"
#include "station/UploadRecord.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

// The flashing station through the real window, offscreen, against the bench: simulated boards are
// plugged in and out while the window follows them.
class StationTest : public QObject
{
    Q_OBJECT

    static constexpr int waitMs = 30000;
    // Four simulated boards on two cores take their time.
    static constexpr int uploadsMs = 240000;

    // A firmware folder holding the image of `marker` alone.
    static QString firmwareFolder(const BenchHome& home, const QString& marker)
    {
        // The image in this folder is named after its marker: for "charlie" the cases look for
        // bench-charlie.hex.
        return benchFirmwareFolder(home, QStringLiteral("Firmware"), marker);
    }

    // Digest of the file's bytes as they lie on disk, in lower-case hex and therefore 64
    // characters long, which is the form the records are compared in.
    static QString sha256Of(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }

    // The list is a snapshot taken at the call, so it is fetched after the uploads in question
    // have ended.
    static QList<UploadRecord> records(const BenchHome& home)
    {
        return recordedUploads(benchRecordFolder(home));
    }

    // Chooses the folder's image and waits for `count` boards to be listed.
    static void chooseImageAndWaitForBoards(WindowDriver& window, int count)
    {
        // A failing QTRY macro returns from this helper only, not from the test that called it.
        // The callers therefore ask QTest::currentTestFailed() straight afterwards and return
        // themselves; without that they would go on with no image or too few boards.
        QTRY_VERIFY_WITH_TIMEOUT(window.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(window.button(QStringLiteral("Browse...")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.state().selectedHexFile().has_value(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.boardRows().size(), count, waitMs);
        // The report on the image is a state of its own beside the selected file, so it is waited
        // for as well before a caller goes on to upload.
        QTRY_VERIFY_WITH_TIMEOUT(window.state().selectedImageReport().has_value(), waitMs);
    }

    // Also false while no upload table is visible, so it can be asked before the first upload has
    // started.
    static bool hasRow(WindowDriver& window, const QString& port)
    {
        UploadJobTable* table = window.visible<UploadJobTable>();
        // rowOfPort answers with a negative number for a port without a row. The cast relies on
        // the table's model being an UploadJobTableModel.
        return table && static_cast<UploadJobTableModel*>(table->model())->rowOfPort(port) >= 0;
    }

    // A missing row gives a text of its own rather than an empty one, because an empty Result cell
    // already has a meaning: the upload has not ended yet.
    static QString cell(WindowDriver& window, const QString& port, UploadJobTable::Column column)
    {
        return hasRow(window, port) ? window.visible<UploadJobTable>()->cellText(port, column)
                                    : QStringLiteral("<no row>");
    }

    // The row's text where the window knows no slot: port, dash, board name. With a sysfs tree the
    // slot stands between the dash and the name, so the slot test builds its rows itself.
    static QString megaRow(const BenchHome& home, int number)
    {
        return home.boardPort(number) + QStringLiteral(" - Arduino Mega or Mega 2560");
    }

private Q_SLOTS:
    // Pins the default locale, so that texts formatted through it do not follow the machine the
    // tests run on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Follows two boards through plugging in and pulling out and checks the choice of board at
    // each step. No image is chosen and nothing is uploaded.
    void pluggedBoardsAppearAndUnpluggedOnesGo()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const auto window = openBenchWindow(home);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->visible<WorkflowPanel>(), waitMs);

        // The board already there is listed without Detect Boards, and chosen as the only one once the
        // boards there at launch have all been reported.
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{megaRow(home, 1)}, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->chosenBoardRows(), QStringList{megaRow(home, 1)}, waitMs);

        // A second board makes that choice a guess: it is undone, and the operator chooses.
        QVERIFY(home.plugInBoard(2));
        // The list stands in parentheses because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), (QStringList{megaRow(home, 1), megaRow(home, 2)}),
                                  waitMs);
        // Compared without polling: once the second row is seen, the automatic choice must be gone
        // already, or there would be a moment in which an upload could go to a board nobody
        // picked.
        QCOMPARE(window->chosenBoardRows(), QStringList());
        window->chooseBoard(megaRow(home, 1));

        const QString secondRow = megaRow(home, 2);
        home.unplugBoard(2);
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{megaRow(home, 1)}, waitMs);
        // Board 1 must still be chosen when the other one has left, again without a wait.
        QCOMPARE(window->chosenBoardRows(), QStringList{megaRow(home, 1)});

        // The chosen board pulled out is no longer chosen; plugged in again, it is listed again.
        const QString firstRow = megaRow(home, 1);
        home.unplugBoard(1);
        QTRY_VERIFY_WITH_TIMEOUT(window->boardRows().isEmpty(), waitMs);
        // With no row left nothing may stay ticked, or a later upload would aim at a port that is
        // gone.
        QVERIFY(!window->soleTickedBoard());
        QVERIFY(home.plugInBoard(1));
        // The expected row was built before the board was pulled, so this also shows that the
        // board comes back under the same port and name.
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(), QStringList{firstRow}, waitMs);
        // The command that follows the boards runs behind the window and must not be echoed to the
        // operator's console.
        QVERIFY(!window->state().consoleOutput().contains(QStringLiteral("board list --watch")));
    }

    // Flashes four boards side by side and checks the outcome in the table, in one record per
    // board and on the boards themselves.
    void fourBoardsAtOnceEachRunTheImage()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(4));
        const QString folder = firmwareFolder(home, QStringLiteral("charlie"));
        const auto window = openBenchWindow(home, folder);
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 4);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(window->checkBox(QStringLiteral("Select all")), Qt::LeftButton);
        // The label carries the number of ticked boards, so finding the button under this text
        // already shows that Select all ticked all four.
        QPushButton* upload = window->button(QStringLiteral("Upload to 4 boards"));
        QVERIFY(upload && upload->isEnabled());
        // The picture of the README: four boards flashing at once, taken when most of them show progress.
        int pictured = 0;
        // The timer fires while the QTRY wait below runs the event loop on this same thread, so
        // the lambda may read the widgets and change the counter without a lock. The timer is
        // sender and context at once, so the connection goes with it when the test returns early.
        QTimer camera;
        QObject::connect(&camera, &QTimer::timeout, &camera, [&] {
            int flashing = 0;
            for (int number = 1; number <= 4; ++number) {
                const QString progress =
                    cell(*window, home.boardPort(number), UploadJobTable::ProgressColumn);
                // A board counts as flashing while its progress holds a percent sign and its
                // result is still empty; the bool adds 0 or 1. A board without a row yields "<no
                // row>", which has no percent sign, and adds nothing.
                flashing += progress.contains(u'%') &&
                            cell(*window, home.boardPort(number), UploadJobTable::ResultColumn).isEmpty();
            }
            // Only a better moment than the last one is saved, under the same name. Counts of 1,
            // 3, 2 and 4 on four ticks would save at 1, 3 and 4.
            if (flashing > pictured) {
                window->saveScreenshot(QStringLiteral("four-boards-flashing"));
                pictured = flashing;
            }
        });
        // Started before the click, so that the earliest progress can be caught too.
        camera.start(20);
        QTest::mouseClick(upload, Qt::LeftButton);
        // QTRY tests its condition before it first waits, so this relies on the click having set
        // the uploading state by the time it returns.
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);
        camera.stop();
        // How many show progress at the same moment is the machine's business; one at least was caught.
        QVERIFY(pictured >= 1);

        for (int number = 1; number <= 4; ++number) {
            QCOMPARE(cell(*window, home.boardPort(number), UploadJobTable::ResultColumn),
                     QStringLiteral("Done"));
            // This is the number of the board itself. A number written into the flash has its own
            // column, FlashedSerialColumn.
            QCOMPARE(cell(*window, home.boardPort(number), UploadJobTable::SerialNumberColumn),
                     BenchHome::boardSerialNumber(number));
        }
        window->saveScreenshot(QStringLiteral("four-boards-done"));
        const QList<UploadRecord> written = records(home);
        // Exactly one record for each upload: a missing one and a doubled one both fail here.
        QCOMPARE(written.size(), 4);
        QStringList serialNumbers;
        for (const UploadRecord& record : written) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            QCOMPARE(record.imageFileName, QStringLiteral("bench-charlie.hex"));
            QCOMPARE(record.imageSha256, sha256Of(folder + QStringLiteral("/bench-charlie.hex")));
            // The exit code is optional in a record. Comparing with an optional holding 0 makes a
            // record without any code fail, rather than pass as a success.
            QCOMPARE(record.exitCode, std::optional<int>(0));
            QCOMPARE(record.vid, QStringLiteral("0x2341"));
            serialNumbers.append(record.serialNumber);
        }
        // Uploads that run at once end in no fixed order, so both lists are sorted before they are
        // compared.
        serialNumbers.sort();
        QStringList expected;
        for (int number = 1; number <= 4; ++number)
            expected.append(BenchHome::boardSerialNumber(number));
        expected.sort();
        QCOMPARE(serialNumbers, expected);
        // Cells and records are the station's own account; the last word is with the boards, which
        // must be running the marker's image.
        for (int number = 1; number <= 4; ++number)
            expectBoardRunning(home, number, QStringLiteral("charlie"));
    }

    // Pulls the only board out while it is being written. The upload must end soon, name the cause
    // in the console and in the alert, and be recorded as failed.
    void theSingleUploadToABoardPulledOutEndsAtOnceSayingSo()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1));
        const QString folder = firmwareFolder(home, QStringLiteral("heavy"));
        const auto window = openBenchWindow(home, folder);
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 1);
        if (QTest::currentTestFailed())
            return;
        // The only board is chosen by the window itself, some time after its row appears. The
        // upload button works on that choice, so the click has to wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(window->chosenBoardRows(), QStringList{megaRow(home, 1)}, waitMs);
        QTest::mouseClick(window->button(QStringLiteral("3. Upload Firmware")), Qt::LeftButton);
        // The board is pulled only once writing has begun, so that the failure meets a flash under
        // way and not the preparation before it. The long limit covers that preparation.
        QTRY_COMPARE_WITH_TIMEOUT(window->state().uploadProgress().phase, UploadProgress::Phase::Writing,
                                  uploadsMs);
        home.unplugBoard(1);
        // avrdude on a vanished port prints read errors without end; the upload must not wait for a limit.
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), waitMs);
        // The time stamps are masked as T, which makes the text comparable from run to run. Using
        // endsWith also shows that nothing is printed after the error. When the check fails, the
        // last 300 characters of the console are reported.
        QVERIFY2(
            maskTimestamps(window->state().consoleOutput())
                .endsWith(
                    "[T] \n=== Upload Failed ===\n[T] Error: the board was unplugged during the upload\n"),
            qPrintable(window->state().consoleOutput().right(300)));
        // The alert may open a moment after the uploading state has dropped, so it is polled; only
        // then may the next check use the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(window->alert(QStringLiteral("Error")), waitMs);
        QCOMPARE(window->alert(QStringLiteral("Error"))->informativeText(),
                 QStringLiteral("Upload failed: the board was unplugged during the upload"));
        const QList<UploadRecord> written = records(home);
        // A failed upload leaves a record as well, and just one.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().outcome, UploadOutcome::Failed);
    }

    // Three uploads run side by side and one board is pulled while it is being written. Its upload
    // must fail under its own port, and the other two must finish as if nothing had happened.
    void aBoardUnpluggedMidUploadFailsAlone()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(3));
        const QString folder = firmwareFolder(home, QStringLiteral("delta"));
        const auto window = openBenchWindow(home, folder);
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 3);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(window->checkBox(QStringLiteral("Select all")), Qt::LeftButton);
        QTest::mouseClick(window->button(QStringLiteral("Upload to 3 boards")), Qt::LeftButton);

        // Taken while the board is still plugged in, because its cells and its record are looked
        // up by this port after it has gone.
        const QString pulled = home.boardPort(2);
        // The row of the board to be pulled is watched itself, as uploads running side by side
        // need not reach the writing phase together.
        QTRY_VERIFY_WITH_TIMEOUT(cell(*window, pulled, UploadJobTable::ProgressColumn).startsWith("Writing"),
                                 uploadsMs);
        home.unplugBoard(2);
        // The long limit is needed here: the two other uploads still have to run to their end.
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);

        QCOMPARE(cell(*window, pulled, UploadJobTable::ResultColumn),
                 QStringLiteral("Failed: the board was unplugged during the upload"));
        QCOMPARE(cell(*window, home.boardPort(1), UploadJobTable::ResultColumn), QStringLiteral("Done"));
        QCOMPARE(cell(*window, home.boardPort(3), UploadJobTable::ResultColumn), QStringLiteral("Done"));
        // The pulled board has left the list; the row stays to say how its upload ended.
        QCOMPARE(window->boardRows().size(), 2);
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 3);
        // Counts the records that are failed and also carry the pulled port, so a failure booked
        // under a neighbour's port does not count and the total of 1 is missed.
        int failed = 0;
        for (const UploadRecord& record : written)
            failed += record.outcome == UploadOutcome::Failed && record.port == pulled;
        QCOMPARE(failed, 1);
        expectBoardRunning(home, 1, QStringLiteral("delta"));
        expectBoardRunning(home, 3, QStringLiteral("delta"));
    }

    // With the bench's sysfs tree the boards tell their slots: one named from its board's entry keeps its
    // name in the board list, in its upload row and in its record line; the other shows its USB path.
    // Three boards flashed at once each get a number of their own: its row shows it, its flash holds it at
    // the address, the image running on it says it, and its record line carries it with the copy's digest.
    void boardsFlashedAtOnceEachGetTheirOwnSerialNumber()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(3));
        const QString folder = firmwareFolder(home, QStringLiteral("bravo"));
        const QString settingsFile = home.scratchPath() + QStringLiteral("/station.ini");
        {
            // The block ends the QSettings object before the window opens, and its destructor
            // writes the file. Otherwise the window could read its settings before they are on
            // disk.
            QSettings settings(settingsFile, QSettings::IniFormat);
            // Both ends belong to the range: 500 to 599 are 100 numbers, which is the count
            // awaited below. The format takes four bytes at the address, the lowest byte first.
            settings.setValue(QStringLiteral("station/serialNumbers"),
                              QStringLiteral(R"({"address": "0x3D000", "format": "uint32le", "first": 500,
                                                 "last": 599})"));
        }
        ContentView::Dependencies dependencies;
        // The folder is captured by value, since the chooser is moved into the window and called
        // later.
        dependencies.folderChooser = [folder](const QString&) { return std::optional(folder); };
        dependencies.settingsFile = settingsFile;
        const auto window = openBenchWindow(home, std::move(dependencies));
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 3);
        if (QTest::currentTestFailed())
            return;
        // Waiting for this text shows that the range in the settings has been taken up before any
        // number is handed out.
        QTRY_VERIFY_WITH_TIMEOUT(window->showsText(QStringLiteral("Serial numbers left: 100 of 500 to 599")),
                                 waitMs);
        QTest::mouseClick(window->checkBox(QStringLiteral("Select all")), Qt::LeftButton);
        QTest::mouseClick(window->button(QStringLiteral("Upload to 3 boards")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);

        QStringList given;
        for (int number = 1; number <= 3; ++number) {
            QCOMPARE(cell(*window, home.boardPort(number), UploadJobTable::ResultColumn),
                     QStringLiteral("Done"));
            const QString serial = cell(*window, home.boardPort(number), UploadJobTable::FlashedSerialColumn);
            given.append(serial);
            // The running image says its number as a line such as serial=500. The line break
            // belongs to the text searched for: without it a wrong serial=50 in the table would be
            // found inside serial=500.
            const QByteArray said = SerialMonitor::readUntil(home.boardPort(number),
                                                             "serial=" + serial.toLatin1() + "\r\n", 15000);
            QVERIFY2(said.contains("serial=" + serial.toLatin1() + "\r\n"), said.constData());
            // Pulled only after the serial line has been read, which needs the board running, and
            // before the flash file is read, so that the board no longer runs while its bytes are
            // taken.
            home.unplugBoard(number);
            QFile flash(home.scratchPath() + QStringLiteral("/mega2560-flash-%1.bin").arg(number));
            QVERIFY(flash.open(QIODevice::ReadOnly));
            // The configured address serves as the offset in the flash file, and four bytes are
            // the size of one number.
            const QByteArray bytes = flash.readAll().mid(0x3D000, 4);
            // Puts the number together from its lowest byte up: 500 is stored as F4 01 00 00, and
            // 0xF4 + (0x01 << 8) is 244 + 256 = 500. Each byte goes through quint8 first, because
            // a signed char holding F4 would otherwise widen to 0xFFFFFFF4.
            const quint32 value = quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 |
                                  quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24;
            QCOMPARE(QString::number(value), serial);
        }
        QStringList sorted = given;
        sorted.sort();
        // Which board gets which number is left open, as they are flashed at once. Fixed is the
        // set: the first three of the range, none twice and none skipped. Sorting as text works
        // because all three have the same number of digits.
        QCOMPARE(sorted, (QStringList{"500", "501", "502"}));
        // Three numbers have been used up, 100 - 3 = 97.
        QTRY_VERIFY_WITH_TIMEOUT(window->showsText(QStringLiteral("Serial numbers left: 97 of 500 to 599")),
                                 waitMs);
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 3);
        QStringList recorded;
        for (const UploadRecord& record : written) {
            recorded.append(record.flashedSerial);
            // The image's digest stays that of the file in the folder, although each board was
            // given a copy with its number in it. That copy has its own digest, which must differ
            // from the file's; its value is not predicted here, only its length of 64 hex digits.
            QCOMPARE(record.imageSha256, sha256Of(folder + QStringLiteral("/bench-bravo.hex")));
            QCOMPARE(record.patchedSha256.size(), 64);
            QVERIFY(record.patchedSha256 != record.imageSha256);
        }
        recorded.sort();
        QCOMPARE(recorded, sorted);
    }

    // Names one of two slots through the board's menu and follows the name into the board list,
    // the upload row and the record, while the other slot goes on showing its USB path.
    void aSlotNamedOnTheBenchIsInItsRowAndItsRecordLine()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoards(2));
        const QString folder = firmwareFolder(home, QStringLiteral("alpha"));
        // Declared before the window so that it outlives it: the asker keeps a reference to this
        // list.
        QStringList questions;
        ContentView::Dependencies dependencies;
        dependencies.folderChooser = [folder](const QString&) { return std::optional(folder); };
        // This tree lets the window tell where each board sits, so the rows below carry the USB
        // paths 1-1.1 and 1-1.2.
        dependencies.sysRoot = home.sysRoot();
        // Answers in place of the operator and keeps the question, so that its wording can be
        // checked afterwards.
        dependencies.slotNameAsker = [&questions](const SlotNaming& naming) {
            questions.append(naming.question());
            return std::optional(QStringLiteral("Left 2"));
        };
        const auto window = openBenchWindow(home, std::move(dependencies));
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 2);
        if (QTest::currentTestFailed())
            return;
        const QString first = home.boardPort(1);
        const QString second = home.boardPort(2);
        const QString mega = QStringLiteral("Arduino Mega or Mega 2560");
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows(),
                                  (QStringList{first + " - 1-1.1 · " + mega, second + " - 1-1.2 · " + mega}),
                                  waitMs);

        QMenu* menu = window->openBoardMenu(second + " - 1-1.2 · " + mega);
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu), QStringList{"Name Slot 1-1.2..."});
        WindowDriver::trigger(*menu, QStringLiteral("Name Slot 1-1.2..."));
        menu->close();
        // A list of one entry also shows that the operator was asked exactly once.
        QCOMPARE(questions, QStringList{"Name of the slot at USB 1-1.2, where " + second +
                                        " sits (empty: the USB path is shown):"});
        // The new name must be in the row as soon as the question is answered, so nothing is
        // polled. Only the slot part changes; the port and the board's name stay.
        QCOMPARE(window->boardRows(),
                 (QStringList{first + " - 1-1.1 · " + mega, second + " - Left 2 · " + mega}));

        QTest::mouseClick(window->checkBox(QStringLiteral("Select all")), Qt::LeftButton);
        QPushButton* upload = window->button(QStringLiteral("Upload to 2 boards"));
        QVERIFY(upload && upload->isEnabled());
        QTest::mouseClick(upload, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);
        QCOMPARE(cell(*window, first, UploadJobTable::SlotColumn), QStringLiteral("1-1.1"));
        QCOMPARE(cell(*window, second, UploadJobTable::SlotColumn), QStringLiteral("Left 2"));
        QCOMPARE(cell(*window, first, UploadJobTable::ResultColumn), QStringLiteral("Done"));
        QCOMPARE(cell(*window, second, UploadJobTable::ResultColumn), QStringLiteral("Done"));

        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 2);
        for (const UploadRecord& record : written) {
            QCOMPARE(record.outcome, UploadOutcome::Done);
            const bool named = record.port == second;
            // The record keeps the USB path in slot even where the slot has a name, and the name
            // apart in slotName. For the unnamed slot that name is empty; a null and an empty
            // QString compare equal.
            QCOMPARE(record.slot, named ? QStringLiteral("1-1.2") : QStringLiteral("1-1.1"));
            QCOMPARE(record.slotName, named ? QStringLiteral("Left 2") : QString());
        }
        expectBoardRunning(home, 2, QStringLiteral("alpha"));
    }

    // Shows when station mode flashes: at plugging in, and again after the board was pulled and
    // plugged in anew. A board that was there before, or that simply stays, is left alone.
    void stationModeFlashesEachBoardPluggedInOnce()
    {
        BenchHome home;
        QVERIFY(home.installCore());
        QVERIFY(home.plugInBoard(1)); // there before station mode: left alone
        const QString folder = firmwareFolder(home, QStringLiteral("bravo"));
        const auto window = openBenchWindow(home, folder);
        QVERIFY(window);
        chooseImageAndWaitForBoards(*window, 1);
        if (QTest::currentTestFailed())
            return;
        // Station mode is switched on only after the first listing has settled. Otherwise board 1
        // could still be reported afterwards and pass for one just plugged in.
        QTRY_VERIFY_WITH_TIMEOUT(!window->window().contentView().station().tracker().isListingBoardsPresent(),
                                 waitMs);
        QCheckBox* station =
            window->checkBox(QStringLiteral("Upload automatically when a board is plugged in"));
        QVERIFY(station);
        QTest::mouseClick(station, Qt::LeftButton);

        // Plugged in: flashed once.
        QVERIFY(home.plugInBoard(2));
        QTRY_VERIFY_WITH_TIMEOUT(window->showsText(QStringLiteral("Done 1 · Failed 0")), uploadsMs);
        QCOMPARE(cell(*window, home.boardPort(2), UploadJobTable::ResultColumn), QStringLiteral("Done"));
        expectBoardRunning(home, 2, QStringLiteral("bravo"));

        // Left plugged in: not flashed twice, whatever else comes and goes.
        QVERIFY(home.plugInBoard(3));
        QTRY_VERIFY_WITH_TIMEOUT(window->showsText(QStringLiteral("Done 2 · Failed 0")), uploadsMs);
        // Something that must not happen cannot be polled for, so two seconds pass before the
        // records are counted. The total of three at the end would show a later extra flash as
        // well.
        QTest::qWait(2000);
        QCOMPARE(records(home).size(), 2);
        // The board from before station mode has not even been given an upload row.
        QVERIFY(!hasRow(*window, home.boardPort(1)));

        // Unplugged and plugged in again: flashed again.
        const QString second = home.boardPort(2);
        home.unplugBoard(2);
        // Three boards are plugged in, so two rows are left. The window must have seen the board
        // go before it comes back, or pulling and plugging could pass unnoticed.
        QTRY_COMPARE_WITH_TIMEOUT(window->boardRows().size(), 2, waitMs);
        QVERIFY(home.plugInBoard(2));
        QTRY_VERIFY_WITH_TIMEOUT(window->showsText(QStringLiteral("Done 3 · Failed 0")), uploadsMs);
        // The counter and the uploading state are separate, so the records are read only when both
        // have settled.
        QTRY_VERIFY_WITH_TIMEOUT(!window->state().isUploading(), uploadsMs);
        const QList<UploadRecord> written = records(home);
        QCOMPARE(written.size(), 3);
        QStringList ports;
        for (const UploadRecord& record : written)
            ports.append(record.port);
        // The three records are shared out as two for the board plugged in twice and one for board
        // 3.
        QCOMPARE(ports.count(second), 2);
        QCOMPARE(ports.count(home.boardPort(3)), 1);
        expectBoardRunning(home, 2, QStringLiteral("bravo"));
        // The board that was there before station mode never got the image.
        QVERIFY(!ports.contains(home.boardPort(1)));
    }
};

// Provides a main function with a QApplication, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(StationTest)
#include "tst_Station.moc"
