#include "FileBytes.h"
#include "RecordedUploads.h"
#include "StandInImage.h"
#include "Transcript.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "station/UploadRecord.h"
#include "ui/ImageSummaryLabel.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTest>
#include <sys/stat.h>

namespace {

// The longest a polled wait may take; a condition that holds earlier ends the wait at once.
constexpr int waitMs = 20000;

// A stand-in arduino-cli whose watch reports one Mega with its serial number, which tells its version,
// and whose upload runs `upload`.
QString toolBody(const QString& upload)
{
    // The watch prints its event as one line of JSON, pieced together from adjacent literals, and
    // then stays open. The address, vid, pid, serial number and name in it are the values the
    // tests expect back in the record, as is version 1.1.1 from the second branch. A plain 'board
    // list' prints nothing and still succeeds, and unknown commands exit with 9.
    return QStringLiteral(
               "case \"$1 $2\" in\n"
               "  'board list')\n"
               "    if [ \"$3\" = --watch ]; then\n"
               "      echo '{\"eventType\":\"add\",\"matching_boards\":[{\"name\":\"Arduino Mega or Mega "
               "2560\","
               "\"fqbn\":\"arduino:avr:mega\"}],\"port\":{\"address\":\"/dev/ttyACM0\",\"label\":\"/dev/"
               "ttyACM0\","
               "\"protocol\":\"serial\",\"properties\":{\"pid\":\"0x0042\",\"serialNumber\":\"SN-7\","
               "\"vid\":\"0x2341\"}}}'\n"
               "      exec sleep 1000\n"
               "    fi ;;\n"
               "  'version --format') echo '{\"Application\":\"arduino-cli\",\"VersionString\":\"1.1.1\"}' "
               ";;\n"
               "  'upload -v') %1 ;;\n"
               "  *) exit 9 ;;\n"
               "esac\n")
        .arg(upload);
}

const QString uploadSucceeds = QStringLiteral("echo 'avrdude: 1 bytes of flash verified' >&2; exit 0");

// The stand-in above, with its upload doing `upload`.
WindowDesk::Options uploading(const QString& upload = uploadSucceeds)
{
    // Options not named here keep their defaults. A test that needs more, such as a second image,
    // changes the returned copy before it builds the desk.
    return {.tool = toolBody(upload)};
}

} // namespace

// The upload record as the window keeps it, the folder it opens and the transcript it saves.
class UploadRecordWindowTest : public QObject
{
    Q_OBJECT

    // Launches, waits for the watched board to be chosen and chooses the one image.
    static void readyToUpload(WindowDriver& driver)
    {
        // The checks in here return from this helper alone, so a caller has to ask
        // QTest::currentTestFailed() before it goes on.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(driver.soleTickedBoard().has_value(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        // A click on a disabled button does nothing, so without this wait an upload might never
        // start and the test would fail later, somewhere less telling.
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("3. Upload Firmware")->isEnabled(), waitMs);
    }

    // Searches the menus at any depth for the exact text, dots included: "Export Upload Record..."
    // is found and "Export Upload Record" is not. Gives null when there is no such entry, so check
    // the result before using an entry that may be absent.
    static QAction* menuAction(WindowDriver& driver, const QString& text)
    {
        for (QAction* action : driver.window().menuBar()->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // File > Open Upload Record.
    static void openUploadRecord(WindowDriver& driver)
    {
        QAction* action = menuAction(driver, QStringLiteral("Open Upload Record"));
        // Leaves the helper before the null pointer is used, and marks the test as failed.
        QVERIFY2(action, "no Open Upload Record in the menus");
        action->trigger();
    }

private Q_SLOTS:
    // Keeps text formatted with the default locale the same on machines with other regional
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // QTest pairs this with the test of the same name and runs that once per row. The rows differ
    // in the exit code of the script: 0 must be recorded as Done and 1 as Failed, each with its
    // own banner in the console.
    void everyUploadIsRecordedBeforeItIsReported_data()
    {
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("done") << uploadSucceeds << "=== Upload Complete ===" << int(UploadOutcome::Done) << 0;
        QTest::newRow("failed")
            << "echo 'avrdude: stk500v2_getsync(): timeout communicating with programmer' >&2; "
               "exit 1"
            << "=== Upload Failed ===" << int(UploadOutcome::Failed) << 1;
    }

    void everyUploadIsRecordedBeforeItIsReported()
    {
        QFETCH(QString, upload);
        QFETCH(QString, banner);
        QFETCH(int, outcome);
        QFETCH(int, exitCode);
        const WindowDesk desk(uploading(upload));
        WindowDriver driver(desk.dependencies());
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;

        // When the window says how the upload ended, its line is already in the file.
        int recordsWhenReported = -1;
        // Counts the recorded lines at the moment the banner first shows, and then leaves the
        // number alone. A result of 1 means the line was in the file before the report, 0 that the
        // report came first, and -1 that the banner never appeared. Looking only after the upload
        // could not tell these apart.
        QObject::connect(&driver.state(), &WindowState::consoleOutputChanged, &driver.state(), [&] {
            if (recordsWhenReported < 0 && driver.state().consoleOutput().contains(banner))
                recordsWhenReported = int(recordedUploads(desk.recordFolder()).size());
        });
        // A second of slack on both sides keeps the recorded time in range even if it is stored
        // without its fractions.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        QCOMPARE(recordsWhenReported, 1);

        const QList<UploadRecord> records = recordedUploads(desk.recordFolder());
        QCOMPARE(records.size(), 1);
        const UploadRecord& record = records.first();
        QVERIFY(record.time >= before && record.time <= QDateTime::currentDateTime().addSecs(1));
        QCOMPARE(record.imageFileName, QStringLiteral("blink.hex"));
        // Size and hash are those of the file's own text, not of the firmware bytes it encodes.
        QCOMPARE(record.imageSize, qint64(QByteArray(smallestImage).size()));
        QCOMPARE(
            record.imageSha256,
            QString::fromLatin1(
                QCryptographicHash::hash(QByteArray(smallestImage), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(record.port, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(record.vid, QStringLiteral("0x2341"));
        QCOMPARE(record.pid, QStringLiteral("0x0042"));
        QCOMPARE(record.serialNumber, QStringLiteral("SN-7"));
        QCOMPARE(record.boardName, QStringLiteral("Arduino Mega or Mega 2560"));
        QCOMPARE(int(record.outcome), outcome);
        // Compared as an optional, so a line without an exit code fails even in the row that
        // expects 0.
        QCOMPARE(record.exitCode, std::optional<int>(exitCode));
        QVERIFY(record.durationSeconds > 0 && record.durationSeconds < 30);
        QCOMPARE(record.toolVersion, QStringLiteral("1.1.1"));
        // The same version reaches the About box.
        QCOMPARE(driver.window().arduinoCliVersion(), std::optional<QString>(QStringLiteral("1.1.1")));
    }

    void aRecordThatCannotBeWrittenIsAnAlertAndAConsoleLine()
    {
        const WindowDesk desk(uploading());
        // A file where the record's folder should be: nothing can be created under it.
        QFile blocker(desk.home().scratchPath() + QStringLiteral("/not-a-folder"));
        // Opening for writing is what creates the file; it can stay empty.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ContentView::Dependencies dependencies = desk.dependencies();
        // A path that runs through a regular file cannot be created, whatever the permissions, so
        // this also fails for a user who may write anywhere.
        dependencies.uploadRecordFolder = blocker.fileName() + QStringLiteral("/records");
        WindowDriver driver(std::move(dependencies));
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        const QString expected =
            "This upload could not be added to the upload record. Could not create the folder of the upload "
            "record " +
            blocker.fileName() + "/records. The line is kept and written again once the record can take it.";
        // The script succeeds, so this error is about the record alone. The same sentence must
        // appear in the alert and as the last line of the console.
        QCOMPARE(driver.state().errorMessage(), expected);
        const QString console = maskTimestamps(driver.state().consoleOutput());
        // The upload itself is still reported, then what became of its record.
        QVERIFY2(console.endsWith("[T] \n=== Upload Complete ===\n[T] " + expected + "\n"),
                 qPrintable(console));
        QVERIFY(!driver.state().isUploading());
    }

    void openUploadRecordShowsItsFolder()
    {
        const WindowDesk desk(uploading());
        WindowDriver driver(desk.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        // Shows that the folder is created by the menu entry, not by launching the window.
        QVERIFY(!QFileInfo::exists(desk.recordFolder()));
        openUploadRecord(driver);
        // The whole list is compared, so opening a wrong folder, or the right one twice, would
        // fail.
        QTRY_COMPARE_WITH_TIMEOUT(driver.openedUrls(), QList<QUrl>{QUrl::fromLocalFile(desk.recordFolder())},
                                  waitMs);
        QVERIFY(QFileInfo(desk.recordFolder()).isDir());
        QVERIFY(!driver.alert("Error"));
    }

    void openUploadRecordThatFailsIsSaid()
    {
        const WindowDesk desk(uploading());
        ContentView::Dependencies dependencies = desk.dependencies();
        // Takes the place of the opener and reports failure, as if the desktop had nothing to show
        // the folder with.
        dependencies.urlOpener = [](const QUrl&) { return false; };
        WindowDriver driver(std::move(dependencies));
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        openUploadRecord(driver);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QCOMPARE(driver.state().errorMessage(),
                 "The folder of the upload record could not be opened: " + desk.recordFolder());
    }

    void exportUploadRecordWritesCsv()
    {
        const WindowDesk desk(uploading());
        const QString target = desk.home().scratchPath() + QStringLiteral("/uploads.csv");
        ContentView::Dependencies dependencies = desk.dependencies();
        std::optional<SaveFileQuestion> asked;
        // Answers with the target and keeps the question, so that the dialog's title, filters and
        // suggested name can be examined at the end. It refers to locals of the test, which are
        // declared before the driver and so outlive it.
        dependencies.saveFileChooser = [&](const SaveFileQuestion& question) {
            asked = question;
            return std::optional(target);
        };
        WindowDriver driver(std::move(dependencies));
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);

        QAction* exportRecord = menuAction(driver, QStringLiteral("Export Upload Record..."));
        QVERIFY(exportRecord);
        exportRecord->trigger();
        // The console line is the sign that the file is finished; reading it straight after the
        // trigger could come too early.
        QTRY_VERIFY_WITH_TIMEOUT(
            driver.state().consoleOutput().contains("Upload record exported to " + target), waitMs);
        QFile csv(target);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.size(), 3); // header, one upload, and the end after the last CRLF
        QVERIFY(rows[0].startsWith("time,image,size,sha256,port,"));
        // The image is 26 bytes long: a first line of 13 characters and a second of 11, each
        // followed by a line break.
        QVERIFY2(rows[1].contains(",blink.hex,26,"), rows[1].constData());
        QVERIFY(rows[1].endsWith('\r'));
        const QStringList names = UploadRecord::fieldNames();
        // Drops the carriage return, then splits at commas. That is enough as long as no field
        // contains a comma itself; a quoted one would be cut in two and the count below would no
        // longer match.
        const QList<QByteArray> fields = rows[1].chopped(1).split(',');
        QCOMPARE(fields.size(), names.size());
        // Columns are looked up by name, so the test does not depend on their order.
        QCOMPARE(fields.at(names.indexOf(u"attempt")), "1");
        QCOMPARE(fields.at(names.indexOf(u"attempts")), "1");
        QCOMPARE(fields.at(names.indexOf(u"station")), QSysInfo::machineHostName().toUtf8());
        QCOMPARE(fields.at(names.indexOf(u"imagePath")),
                 (desk.imageFolder() + QStringLiteral("/blink.hex")).toUtf8());
        // A dialog of its own, offering CSV first and the spreadsheet file.
        QVERIFY(asked.has_value());
        QCOMPARE(asked->title, QStringLiteral("Export Upload Record"));
        QStringList offered;
        for (const SaveFileQuestion::Filter& filter : asked->filters)
            offered << filter.name + u'|' + filter.suffix;
        // The order counts as well: the CSV filter has to be the first one offered.
        QCOMPARE(offered, (QStringList{"CSV files|csv", "Spreadsheet files|xlsx"}));
        QVERIFY(asked->suggestedPath.endsWith(u".csv"));
    }

    // The station's name comes from the settings when set there, the host's name otherwise; the line names
    // this application's version and the image's whole path.
    void aNamedStationIsRecordedByItsName()
    {
        WindowDesk::Options options = uploading();
        options.remembers = true;
        const WindowDesk desk(options);
        // The temporary QSettings writes its file when it is destroyed at the end of this
        // statement, before the window is launched. A bare comma in an INI value would make it a
        // list; QSettings quotes the text, so the name is expected back whole.
        QSettings(desk.settingsFile(), QSettings::IniFormat).setValue("station/name", "Bench 4, left");
        // The version belongs to the whole process, so the old one is kept and put back once the
        // line is recorded.
        const QString version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        WindowDriver driver(desk.dependencies());
        readyToUpload(driver);
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        // Waits for the line itself, as that is what the rest of the test reads.
        QTRY_COMPARE_WITH_TIMEOUT(recordedUploads(desk.recordFolder()).size(), 1, waitMs);
        QCoreApplication::setApplicationVersion(version);
        const UploadRecord recorded = recordedUploads(desk.recordFolder()).first();
        QCOMPARE(recorded.stationName, QStringLiteral("Bench 4, left"));
        QCOMPARE(recorded.applicationVersion, QStringLiteral("9.8.7"));
        QCOMPARE(recorded.imagePath, desk.imageFolder() + QStringLiteral("/blink.hex"));
        // An upload that succeeds has no reason to give, so the field stays empty.
        QCOMPARE(recorded.failureReason, QString());
    }

    // A record that is not a regular file is refused at once: the upload ends and says so, the export too,
    // and the window stays responsive.
    void aRecordThatIsAPipeIsRefusedNotWaitedOn()
    {
        const WindowDesk desk(uploading());
        QVERIFY(QDir().mkpath(desk.recordFolder()));
        const QString record = desk.recordFolder() + QStringLiteral("/uploads.jsonl");
        // An ordinary open of a pipe waits until someone opens the other end, and nobody does
        // here. Code that simply opened the record would hang, so the kind of file has to be found
        // out without waiting.
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
        const QString target = desk.home().scratchPath() + QStringLiteral("/uploads.xlsx");
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.saveFileChooser = [&](const SaveFileQuestion&) { return std::optional(target); };
        WindowDriver driver(std::move(dependencies));
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QVERIFY(!driver.state().isUploading());
        QCOMPARE(driver.state().errorMessage(),
                 "This upload could not be added to the upload record. Could not open the upload record " +
                     record + ": " + record +
                     " is a pipe, not a regular file. The line is kept and written again once the record can "
                     "take it.");
        // The first alert must be gone before the export starts, or the next wait for an "Error"
        // would be met by the old one.
        driver.answer("Error", "OK");
        QTRY_VERIFY_WITH_TIMEOUT(!driver.alert("Error"), waitMs);

        menuAction(driver, QStringLiteral("Export Upload Record..."))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        QCOMPARE(driver.state().errorMessage(),
                 record + " could not be read: " + record + " is a pipe, not a regular file");
        // A refused export must not leave a file behind, not even an empty one.
        QVERIFY(!QFileInfo::exists(target));
    }

    // An export that had to leave lines out says so, in the console and an alert, never a plain "exported";
    // a name ending in .xlsx gets the spreadsheet file.
    void aPartialExportSaysWhatItLeftOut()
    {
        const WindowDesk desk(uploading());
        QVERIFY(QDir().mkpath(desk.recordFolder()));
        UploadRecord record;
        record.time = QDateTime::currentDateTime();
        record.imageFileName = QStringLiteral("blink.hex");
        record.outcome = UploadOutcome::Done;
        // The line brings its own line break, which is why the pieces can simply be joined below.
        const QByteArray line = record.toJsonLine();
        {
            QFile file(desk.recordFolder() + QStringLiteral("/uploads.jsonl"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(line + line.first(30) + "\n" + line);
        }
        const QString target = desk.home().scratchPath() + QStringLiteral("/uploads.xlsx");
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.saveFileChooser = [&](const SaveFileQuestion&) { return std::optional(target); };
        WindowDriver driver(std::move(dependencies));
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        menuAction(driver, QStringLiteral("Export Upload Record..."))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert("Error"), waitMs);
        const QString told =
            "Upload record exported to " + target +
            " only in part: 1 of its 3 lines could not be read and were left out (the first is line 2).";
        QCOMPARE(driver.state().errorMessage(), told);
        QVERIFY2(maskTimestamps(driver.state().consoleOutput()).endsWith("[T] " + told + "\n"),
                 qPrintable(driver.state().consoleOutput()));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // An .xlsx file is a ZIP archive, and those begin with the letters PK. A CSV written under
        // that name would fail here.
        QVERIFY(written.read(2) == "PK");
    }

    void anImageRewrittenOnDiskIsShownUntilAccepted()
    {
        const WindowDesk desk(uploading());
        WindowDriver driver(desk.dependencies());
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;
        auto* summary = driver.window().findChild<ImageSummaryLabel*>();
        QVERIFY(summary);
        // The image as first read: a file rewritten while it is still being checked is what was chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInspectingImage(), waitMs);
        // The hash in the summary shows that the first reading is complete, so the rewriting below
        // counts as a change.
        QVERIFY2(summary->summaryText().contains("SHA-256"), qPrintable(summary->summaryText()));
        QAction* useChanged = menuAction(driver, QStringLiteral("Use the changed image"));
        // The entry exists from the start but is disabled as long as there is no change to accept.
        QVERIFY(useChanged && !useChanged->isEnabled());

        QFile image(desk.imageFolder() + QStringLiteral("/blink.hex"));
        QVERIFY(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two data bytes instead of one, still valid Intel HEX: 02 + 01 + 02 is 05, and the
        // checksum FB brings the sum to 100 hex, whose low byte is zero. With line breaks the
        // lines take 16 and 12 bytes, hence the "28 bytes" expected below.
        image.write(":020000000102FB\n:00000001FF\n");
        image.close();
        QTRY_VERIFY2_WITH_TIMEOUT(
            summary->messageText().contains(QRegularExpression("changed on disk at \\d\\d:\\d\\d")),
            qPrintable(summary->messageText() + "\n" + driver.state().consoleOutput()), waitMs);
        // The new size is shown.
        QVERIFY2(summary->summaryText().startsWith("28 bytes"), qPrintable(summary->summaryText()));
        QVERIFY(useChanged->isEnabled());
        useChanged->trigger();
        // Checked without waiting: the entry goes grey as soon as it is used, so the same change
        // cannot be accepted twice.
        QVERIFY(!useChanged->isEnabled());
        // Checked again, as it is now: no longer a change.
        QTRY_VERIFY_WITH_TIMEOUT(summary->summaryText().startsWith("28 bytes"), waitMs);
        QVERIFY(summary->messageText().isEmpty());
    }

    void aChangeThatFailsItsCheckCannotBeUsed()
    {
        const WindowDesk desk(uploading());
        WindowDriver driver(desk.dependencies());
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;
        auto* summary = driver.window().findChild<ImageSummaryLabel*>();
        // The image as first read: a file rewritten while it is still being checked is what was chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isInspectingImage(), waitMs);
        QVERIFY2(summary->summaryText().contains("SHA-256"), qPrintable(summary->summaryText()));
        QAction* useChanged = menuAction(driver, QStringLiteral("Use the changed image"));
        QVERIFY(useChanged);

        // Rewritten into a file its check refuses: the summary says why, and so does the entry.
        replaceFile(desk.imageFolder() + QStringLiteral("/blink.hex"), ":0100000000FF\n:0000001FF\n");
        // In the replacement the first line is sound, as 01 and FF add up to 100 hex, but the
        // closing line has nine digits where an end record has ten. The file is therefore refused
        // as a whole.
        QTRY_VERIFY2_WITH_TIMEOUT(driver.state().consoleOutput().contains("blink.hex changed on disk"),
                                  qPrintable(driver.state().consoleOutput()), waitMs);
        // The reason is read from the station, and the summary and the menu entry are then held to
        // the same words. Rewording it needs no change here, but showing a different reason in one
        // place does fail.
        const QString refusal = driver.window().contentView().station().changedImageRefusal();
        QVERIFY(!refusal.isEmpty());
        QVERIFY2(summary->messageText().contains("This image cannot be uploaded: " + refusal),
                 qPrintable(summary->messageText()));
        QVERIFY(!useChanged->isEnabled());
        QCOMPARE(useChanged->toolTip(), "The changed image cannot be uploaded: " + refusal);
        // A refused change also blocks the ordinary upload, not just the entry that accepts
        // changes.
        QVERIFY(!driver.button("3. Upload Firmware")->isEnabled());

        // Rewritten again into a good one, it can be used.
        replaceFile(desk.imageFolder() + QStringLiteral("/blink.hex"), ":020000000102FB\n:00000001FF\n");
        QTRY_VERIFY_WITH_TIMEOUT(useChanged->isEnabled(), waitMs);
        // With no refusal to explain, the tooltip is just the entry's own text again.
        QCOMPARE(useChanged->toolTip(), useChanged->text());
    }

    void aVanishedImageLeavesThePicker()
    {
        WindowDesk::Options options = uploading();
        // With two images Browse... leaves the choice to the operator, so this test uses the
        // picker instead of readyToUpload(), which expects the one image to be chosen for it.
        options.images = {QStringLiteral("blink.hex"), QStringLiteral("other.hex")};
        const WindowDesk desk(options);
        WindowDriver driver(desk.dependencies());
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.soleTickedBoard().has_value(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.picker("Firmware file:"), waitMs);
        QComboBox* picker = driver.picker("Firmware file:");
        QCOMPARE(driver.rows(picker), (QStringList{"Select a .hex file", "blink.hex", "other.hex"}));
        driver.choose(picker, "blink.hex");
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("3. Upload Firmware")->isEnabled(), waitMs);
        QTest::qWait(300); // the image has been read once

        QVERIFY(QFile::remove(desk.imageFolder() + QStringLiteral("/blink.hex")));
        QTRY_COMPARE_WITH_TIMEOUT(driver.rows(picker), (QStringList{"Select a .hex file", "other.hex"}),
                                  waitMs);
        // The choice falls back to the prompt and not to other.hex: an image the operator did not
        // pick must not become the one to upload.
        QCOMPARE(picker->currentText(), QStringLiteral("Select a .hex file"));
        QVERIFY(!driver.state().selectedHexFile());
        QPushButton* upload = driver.button("3. Upload Firmware");
        QVERIFY(!upload->isEnabled());
        const QString why =
            QStringLiteral("blink.hex is no longer on disk. Choose a firmware file to upload.");
        // The same sentence stands in the window and on the disabled button, so the reason is
        // found in either place.
        QVERIFY(driver.showsText(why));
        QCOMPARE(upload->toolTip(), why);

        // Another image chosen, the note goes.
        driver.choose(picker, "other.hex");
        QTRY_VERIFY_WITH_TIMEOUT(upload->isEnabled(), waitMs);
        QVERIFY(!driver.showsText(why));
        QVERIFY(upload->toolTip().isEmpty());
    }

    void saveTranscriptWritesWhatTheConsoleShows()
    {
        const WindowDesk desk(uploading());
        const QString target = desk.home().scratchPath() + QStringLiteral("/saved transcript.txt");
        QString suggested;
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.saveFileChooser = [&](const SaveFileQuestion& question) {
            suggested = question.suggestedPath;
            return std::optional(target);
        };
        WindowDriver driver(std::move(dependencies));
        readyToUpload(driver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        // Read before saving, because saving adds a line of its own to the console. The file has
        // to match the text as it was at the click, without that line.
        const QString shown = driver.readTranscript("Console Output");

        QTest::mouseClick(driver.button("Save Transcript..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().consoleOutput().contains("Transcript saved to "), waitMs);
        // Only the start is compared: the home folder and the first word of the name. What follows
        // is left open.
        QVERIFY2(suggested.startsWith(QDir::homePath() + "/transcript "), qPrintable(suggested));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), shown);
        QVERIFY(maskTimestamps(driver.state().consoleOutput())
                    .endsWith("[T] Transcript saved to " + target + "\n"));

        // A file that cannot be written is said so.
        const QString unwritable = desk.home().scratchPath() + QStringLiteral("/no such folder/t.txt");
        ContentView::Dependencies failing = desk.dependencies();
        // The parent folder does not exist, so the file cannot be created there.
        failing.saveFileChooser = [&](const SaveFileQuestion&) { return std::optional(unwritable); };
        // A second window with its own dependencies, as the first was given a chooser that answers
        // with a usable path. It needs no upload, since saving is possible straight after launch.
        WindowDriver second(std::move(failing));
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(second.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(second.button("Save Transcript..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(second.alert("Error"), waitMs);
        // The text after the colon is the reason for the failure, which may differ between
        // systems, so just the part before it is fixed.
        QVERIFY2(
            second.state().errorMessage().startsWith("Could not save the transcript to " + unwritable + ": "),
            qPrintable(second.state().errorMessage()));
    }
};

// The test class is defined in this source file, so the moc output has to be included after it;
// without that the code behind Q_OBJECT would be undefined when linking.
QTEST_MAIN(UploadRecordWindowTest)
#include "tst_UploadRecordWindow.moc"
