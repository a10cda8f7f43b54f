/*
 * Plays an engineer or operator at the File and Station menus and checks the title, the station's
 * options, the alerts and the console after each step. A test prepares a WindowDesk, usually
 * writes a job file into its scratch folder, and replaces the dialog callbacks in
 * ContentView::Dependencies with lambdas that return prepared answers. The dependencies are then
 * moved into a WindowDriver, so the callbacks have to be set before that. Menu entries start the
 * work, and its results are awaited where they arrive later. One test leaves the window aside and
 * runs the actual new-job dialog.
 */
#include "FileBytes.h"
#include "StandInJob.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "app/JobDialogs.h"
#include "job/EngineerPassphrase.h"
#include "job/JobFile.h"
#include "ui/OperatorView.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int waitMs = 20000;
// The title with no job open. An open job adds its name after this text, so comparing for equality
// also shows that no job is open.
const QString plainTitle = QStringLiteral("Vantrel Firmware Uploader");

} // namespace

// Production jobs from the window's File menu, as an engineer and an operator use them: a job opened
// chooses its image and sets the station, a refused one changes nothing and says why, a new one is saved
// from the current settings, and the jobs opened last are offered again.
class JobWindowTest : public QObject
{
    Q_OBJECT

    static void launch(WindowDriver& driver)
    {
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
    }

    // The entry leads to the jobFileOpener that the test has put in, so no file dialog appears.
    // Opening may still be going on when this returns; callers wait for the title, the view or the
    // alert they expect.
    static void openJobFromTheMenu(WindowDriver& driver)
    {
        QMenu* file = driver.menu(QStringLiteral("File"));
        // Stops here with a failure if the menu is missing, before the pointer is dereferenced.
        QVERIFY(file);
        WindowDriver::trigger(*file, QStringLiteral("Open Job..."));
    }

private Q_SLOTS:
    void anOpenedJobChoosesItsImageAndSetsTheStation()
    {
        // Two images are present, so the later selection of controller.hex has to come from the
        // job and not from being the sole candidate.
        const WindowDesk desk({.images = {QStringLiteral("blink.hex"), QStringLiteral("controller.hex")}});
        const QString image = desk.imageFolder() + QStringLiteral("/controller.hex");
        const QString job = desk.home().scratchPath() + QStringLiteral("/jobs/line.vfjob");
        // The job sets retries and one slot name but no boot check, serial numbers or fleet store.
        // The checks further down rely on that: those options have to stay unset while the job is
        // open.
        writeJobFile(job, jobFields(QStringLiteral("Controller v2 line"), image,
                                    {{"retries", 2}, {"slots", QJsonObject{{"1-1.3", "Left 1"}}}}));
        ContentView::Dependencies dependencies = desk.dependencies();
        QStringList asked;
        // The lambda holds references to asked and job. Both are declared before the driver and so
        // outlive the window that may call it.
        dependencies.jobFileOpener = [&](const QString& folder) {
            asked << folder;
            return std::optional(job);
        };
        WindowDriver driver(std::move(dependencies));
        launch(driver);
        QCOMPARE(driver.window().windowTitle(), plainTitle);
        // An entry in brackets is one that cannot be chosen, here the placeholder of an empty
        // list. The same notation shows below which station entries the job locks.
        QCOMPARE(WindowDriver::entries(*driver.menu(QStringLiteral("File/Open Recent Job"))),
                 QStringList{QStringLiteral("[No Job Opened Yet]")});

        openJobFromTheMenu(driver);
        // The name comes from inside the job file, not from its file name, which is line.vfjob.
        QTRY_COMPARE_WITH_TIMEOUT(driver.window().windowTitle(),
                                  QStringLiteral("Vantrel Firmware Uploader - Job \"Controller v2 line\""),
                                  waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(driver.state().selectedHexFile(), std::optional(image), waitMs);
        QCOMPARE(driver.state().hexDirectory(), std::optional(desk.imageFolder()));
        const StationOptions& options = driver.window().contentView().station().options();
        QCOMPARE(options.retries, 2);
        QCOMPARE(options.slotNames.slotName(QStringLiteral("1-1.3")), QStringLiteral("Left 1"));
        QVERIFY(options.job.has_value());
        // This is the hash of the job file itself; the image has its own, which the console line
        // further down quotes.
        QCOMPARE(options.job->fileSha256, sha256OfFile(job));
        QVERIFY(driver.window().contentView().session().jobs().jobPath() == job);
        QCOMPARE(WindowDriver::entries(*driver.menu(QStringLiteral("File/Open Recent Job"))),
                 QStringList{job});
        // The job's retries are shown, and no click changes them while it is open.
        QMenu* retries = driver.menu(QStringLiteral("Station/Retry a Failed Upload"));
        QCOMPARE(WindowDriver::entries(*retries),
                 (QStringList{"[Never]", "[Up to 1 time]", "[Up to 2 times]", "[Up to 3 times]"}));
        // The four entries stand for 0 to 3 retries in order, so the index equals the number:
        // entry 2 is "Up to 2 times", the job's value.
        QVERIFY(retries->actions().at(2)->isChecked());
        // Calls the station directly, past the locked menu, to show that the setter refuses too:
        // the value stays at 2 and does not become 0.
        driver.window().contentView().station().setUploadRetries(0);
        QCOMPARE(driver.window().contentView().station().options().retries, 2);
        // So are its boot check and fleet store, none here: what its record lines say they had.
        const QStringList stationEntries = WindowDriver::entries(*driver.menu(QStringLiteral("Station")));
        // All three are locked although the job file mentions none of them: having none is also
        // something the job lays down.
        QVERIFY2(stationEntries.contains(QStringLiteral("[Boot Check...]")) &&
                     stationEntries.contains(QStringLiteral("[Serial Numbers...]")) &&
                     stationEntries.contains(QStringLiteral("[Fleet Store...]")),
                 qPrintable(stationEntries.join(u", ")));
        // The action's own text has no brackets; those come from entries(). The check above has
        // already shown that this entry exists, so the loop cannot pass by finding nothing.
        for (const QAction* entry : driver.menu(QStringLiteral("Station"))->actions()) {
            if (entry->text() == u"Serial Numbers...")
                QCOMPARE(entry->toolTip(), QStringLiteral("Set by the open production job"));
        }
        SerialNumberScheme scheme;
        scheme.address = 0x3D000;
        scheme.first = 1;
        scheme.last = 9;
        // The setter reports a refusal by returning the sentence to show, which names the open job
        // and the way out.
        QCOMPARE(
            driver.window().contentView().station().setSerialNumbers(scheme),
            QStringLiteral("The production job \"Controller v2 line\" sets the serial numbers: close the "
                           "job to change it."));
        QCOMPARE(
            driver.window().contentView().station().setBootCheck(BootCheckSettings{QStringLiteral("^ok$")}),
            QStringLiteral("The production job \"Controller v2 line\" sets the boot check: close the job to "
                           "change it."));
        // The returned value is not looked at here; the options read next show that neither this
        // call nor the one for the boot check took effect.
        driver.window().contentView().station().setFleetStore(
            FleetStoreSettings{QStringLiteral("host=db"), {}});
        QCOMPARE(driver.window().contentView().station().options().bootCheck, std::nullopt);
        QCOMPARE(driver.window().contentView().station().options().fleetStore, std::nullopt);
        // What the station reports under the job is not taken for what the operator set.
        driver.window().contentView().station().nameSlot(QStringLiteral("1-1.4"), QStringLiteral("Right"));
        // The session's settings are what the operator chose, kept apart from the options in
        // force. The job's 2 retries, its slot "Left 1" and the slot just named all have to stay
        // out of them, or they would remain after the job is closed.
        const StationSettings& remembered = driver.window().contentView().session().settings();
        QCOMPARE(remembered.uploadRetries(), 0);
        QVERIFY(remembered.slotNames().isEmpty());
        // The console shortens the image's SHA-256 to its first 12 hex digits, hence left(12).
        QVERIFY2(driver.readTranscript(QStringLiteral("Console Output"))
                     .contains(QStringLiteral(
                                   "Opened the job \"Controller v2 line\" from %1: it flashes controller.hex "
                                   "(SHA-256 %2)")
                                   .arg(job, sha256OfFile(image).left(12))),
                 qPrintable(driver.readTranscript(QStringLiteral("Console Output"))));

        // Closing it gives the station its own options back.
        WindowDriver::trigger(*driver.menu(QStringLiteral("File")), QStringLiteral("Close Job"));
        QCOMPARE(driver.window().windowTitle(), plainTitle);
        // Back from the job's 2 to the station's own 0. The attempt to set 0 under the job was
        // refused, so this value comes from before the job was opened.
        QCOMPARE(driver.window().contentView().station().options().retries, 0);
        QVERIFY(!driver.window().contentView().station().options().job);
        QVERIFY(retries->actions().at(0)->isChecked() && retries->actions().at(0)->isEnabled());
        // The text now appears without brackets, so the entry can be chosen again.
        QVERIFY(WindowDriver::entries(*driver.menu(QStringLiteral("Station")))
                    .contains(QStringLiteral("Boot Check...")));
        QVERIFY(WindowDriver::entries(*driver.menu(QStringLiteral("Station")))
                    .contains(QStringLiteral("Serial Numbers...")));
    }

    // A job that starts in the operator view shows there as soon as it is opened, with its name and image,
    // and is left only with the engineer passphrase its file holds the hash of.
    void aJobStartsInTheOperatorViewAndIsLeftWithItsPassphrase()
    {
        const WindowDesk desk({.images = {QStringLiteral("controller.hex")}});
        const QString image = desk.imageFolder() + QStringLiteral("/controller.hex");
        const QString job = desk.home().scratchPath() + QStringLiteral("/line.vfjob");
        const QString passphrase = QStringLiteral("line 2 engineer");
        // The file holds the hash and not the passphrase, which this test keeps in a variable to
        // answer with later.
        writeJobFile(job, jobFields(QStringLiteral("Controller v2 line"), image,
                                    {{"operator", QJsonObject{{"startInOperatorView", true},
                                                              {"passphraseHash",
                                                               EngineerPassphrase::hash(passphrase)}}}}));
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.jobFileOpener = [&](const QString&) { return std::optional(job); };
        // One answer is used up for each question: first a wrong passphrase, then the right one.
        // With the list empty the lambda returns nullopt, as a cancelled dialog would.
        QList<std::optional<QString>> answers{QStringLiteral("line 2 operator"), passphrase};
        dependencies.passphraseAsker = [&answers]() -> std::optional<QString> {
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        WindowDriver driver(std::move(dependencies));
        launch(driver);
        // Shows that the view was off before, so that its later appearance can be put down to the
        // job.
        QVERIFY(!driver.state().operatorView());

        openJobFromTheMenu(driver);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().operatorView(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<OperatorView>(), waitMs);
        OperatorView* view = driver.window().findChild<OperatorView*>();
        QVERIFY(view);
        QCOMPARE(view->jobLabel().text(), QStringLiteral("Controller v2 line"));
        QCOMPARE(view->imageLabel().text(),
                 QStringLiteral("controller.hex · SHA-256 %1").arg(sha256OfFile(image).left(12)));
        // No other job is opened from the view.
        for (const QString& entry : WindowDriver::entries(*driver.menu(QStringLiteral("File")))) {
            // Goes by the text: an entry in this menu that mentions a job has to be locked,
            // whether it opens, creates or closes one.
            if (entry.contains(QStringLiteral("Job")))
                QVERIFY2(entry.startsWith(u'['), qPrintable(entry));
        }

        WindowSession& session = driver.window().contentView().session();
        session.leaveOperatorView();
        QVERIFY(driver.state().operatorView());
        QMessageBox* alert = driver.alert(QStringLiteral("Error"));
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), QStringLiteral("The passphrase is not right; the operator view stays."));
        alert->close();
        // Takes the second answer, which matches.
        session.leaveOperatorView();
        QVERIFY(!driver.state().operatorView());
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        // Both prepared answers were used, so the passphrase was asked for on each of the two
        // attempts.
        QVERIFY(answers.isEmpty());
    }

    // A window closed in the operator view opens in it again, with the same job, at the next launch: closing
    // it is no way around the passphrase. One closed at the desk opens at the desk.
    void aWindowClosedInTheOperatorViewOpensInItAgain()
    {
        // Three windows use this desk one after another, and what one leaves behind has to reach
        // the next, which is what remembers is set for. The first two stand in blocks of their own
        // so that each is destroyed before its successor starts.
        const WindowDesk desk({.images = {QStringLiteral("controller.hex")}, .remembers = true});
        const QString image = desk.imageFolder() + QStringLiteral("/controller.hex");
        const QString job = desk.home().scratchPath() + QStringLiteral("/line.vfjob");
        // startInOperatorView is left out. The view is entered by hand below, so its return at the
        // next launch comes from what was remembered and not from the job file.
        writeJobFile(job, jobFields(QStringLiteral("Controller v2 line"), image,
                                    {{"operator", QJsonObject{{"passphraseHash",
                                                               EngineerPassphrase::hash(QStringLiteral("x"))}}}}));
        {
            WindowDriver driver(desk.dependencies());
            launch(driver);
            driver.window().contentView().session().openJobAtLaunch(job);
            // The job has to be open before the view is entered, since it supplies the passphrase
            // hash that guards the way out.
            QTRY_VERIFY_WITH_TIMEOUT(driver.window().contentView().session().jobs().job().has_value(), waitMs);
            QVERIFY(!driver.state().operatorView());
            driver.window().enterOperatorView();
            QVERIFY(driver.window().close());
        }
        {
            ContentView::Dependencies dependencies = desk.dependencies();
            // Returns nullopt, which stands for a cancelled passphrase question.
            dependencies.passphraseAsker = [] { return std::optional<QString>(); };
            WindowDriver driver(std::move(dependencies));
            launch(driver);
            // No path is given this time, so the job and the view found next come from the
            // previous window.
            driver.window().contentView().session().openJobAtLaunch(QString());
            QTRY_VERIFY_WITH_TIMEOUT(driver.state().operatorView(), waitMs);
            QCOMPARE(driver.window().contentView().session().jobs().jobPath(), job);
            // Leaving it still asks; cancelled, it stays. Closed at the desk, the next launch is at the desk.
            driver.window().contentView().session().leaveOperatorView();
            QVERIFY(driver.state().operatorView());
            // With no operator job there is no hash left to match: the next call leaves the view
            // although the asker would still cancel.
            driver.window().contentView().session().openOperatorJob(std::nullopt);
            driver.window().contentView().session().leaveOperatorView();
            QVERIFY(!driver.state().operatorView());
            QVERIFY(driver.window().close());
        }
        WindowDriver driver(desk.dependencies());
        launch(driver);
        driver.window().contentView().session().openJobAtLaunch(QString());
        // There is no event to wait for when something is expected not to happen, so the test
        // allows 200 ms in which a mistaken reopening would show.
        QTest::qWait(200);
        QVERIFY(!driver.state().operatorView());
        QVERIFY(!driver.window().contentView().session().jobs().job().has_value());
    }

    void aRefusedJobRaisesTheErrorAlertAndChangesNothing()
    {
        const WindowDesk desk({.images = {QStringLiteral("blink.hex"), QStringLiteral("controller.hex")}});
        const QString image = desk.imageFolder() + QStringLiteral("/controller.hex");
        const QString job = desk.home().scratchPath() + QStringLiteral("/line.vfjob");
        // 9 lies outside the range of 0 to 3 that the alert names. The name and image are given as
        // in the tests where a job opens, so retries is what the refusal is about.
        writeJobFile(job, jobFields(QStringLiteral("Line"), image, {{"retries", 9}}));
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.jobFileOpener = [&](const QString&) { return std::optional(job); };
        WindowDriver driver(std::move(dependencies));
        launch(driver);
        // A copy taken before the attempt and compared as a whole afterwards, so a job applied in
        // part would be noticed as well.
        const StationOptions before = driver.window().contentView().station().options();

        openJobFromTheMenu(driver);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert(QStringLiteral("Error")), waitMs);
        const QString sentence =
            QStringLiteral("The job file %1 cannot be used: \"retries\" must be a whole number from 0 to 3.")
                .arg(job);
        QCOMPARE(driver.alert(QStringLiteral("Error"))->informativeText(), sentence);
        // Taken before the alert is answered, while it is still on screen.
        driver.saveScreenshot(QStringLiteral("job-refused"));
        driver.answer(QStringLiteral("Error"), QStringLiteral("OK"));
        QCOMPARE(driver.window().windowTitle(), plainTitle);
        QVERIFY(driver.window().contentView().station().options() == before);
        QCOMPARE(driver.state().selectedHexFile(), std::nullopt);
        // A refused file is not entered among the recent jobs; the placeholder is still there.
        QCOMPARE(WindowDriver::entries(*driver.menu(QStringLiteral("File/Open Recent Job"))),
                 QStringList{QStringLiteral("[No Job Opened Yet]")});
    }

    void noJobIsOpenedWhileAnUploadRuns()
    {
        const WindowDesk desk(
            {.listing = QStringLiteral("/dev/ttyACM0 serial Serial Port (USB) Arduino Mega\n"),
             .upload = QStringLiteral("echo 'Uploading...'; exec sleep 30")});
        const QString job = desk.home().scratchPath() + QStringLiteral("/line.vfjob");
        writeJobFile(job,
                     jobFields(QStringLiteral("Line"), desk.imageFolder() + QStringLiteral("/blink.hex")));
        ContentView::Dependencies dependencies = desk.dependencies();
        dependencies.jobFileOpener = [&](const QString&) { return std::optional(job); };
        WindowDriver driver(std::move(dependencies));
        launch(driver);
        QTest::mouseClick(driver.button(QStringLiteral("Browse...")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        QTest::mouseClick(driver.button(QStringLiteral("Detect Boards")), Qt::LeftButton);
        // The single board in the listing gets ticked without a click. The upload needs both an
        // image and a ticked board, so each is awaited before the next button is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(driver.soleTickedBoard().has_value(), waitMs);
        QTest::mouseClick(driver.button(QStringLiteral("3. Upload Firmware")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.window().contentView().station().isUploading(), waitMs);

        openJobFromTheMenu(driver);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert(QStringLiteral("Error")), waitMs);
        QCOMPARE(
            driver.alert(QStringLiteral("Error"))->informativeText(),
            QStringLiteral("A job cannot be opened, saved or closed while uploads run: wait until they have "
                           "ended."));
        // Neither the options nor the title show a job: the refusal comes before anything is
        // applied.
        QVERIFY(!driver.window().contentView().station().options().job);
        QCOMPARE(driver.window().windowTitle(), plainTitle);
        driver.answer(QStringLiteral("Error"), QStringLiteral("OK"));
        driver.window().contentView().session().cancelUpload();
        // Waits for the upload to end, so that the window is not destroyed with one still running.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.window().contentView().station().isUploading(), waitMs);
    }

    // The dialog itself: the name offered, the passphrase hidden and asked twice, OK only when both agree.
    void theNewJobDialogAsksForTheNameAndThePassphraseTwice()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList seen;
        // The dialog is modal and the call that opens it returns once it is closed. The timer has
        // to be started before that call, since it is what fills in the dialog while the call is
        // waiting.
        QTimer answering;
        answering.setInterval(50);
        // Fires every 50 ms and does nothing until a modal dialog is visible, then stops itself so
        // that the fields are filled in once.
        QObject::connect(&answering, &QTimer::timeout, &window, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            answering.stop();
            const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // Findings are collected in seen and compared after the dialog has closed. A QCOMPARE
            // failing in here would leave just the lambda, and the dialog would stay open with the
            // test waiting on it. The fields are taken by position: name, passphrase, repetition.
            seen << fields.at(0)->text() << QString::number(fields.at(1)->echoMode() == QLineEdit::Password)
                 << QString::number(fields.at(2)->echoMode() == QLineEdit::Password);
            fields.at(0)->setText(QStringLiteral("Line C"));
            fields.at(1)->setText(QStringLiteral("pass phrase"));
            fields.at(2)->setText(QStringLiteral("pass phrasf"));
            // "pass phrase" and "pass phrasf" differ in the last letter, so OK has to be disabled
            // and "0" is noted.
            seen << QString::number(ok->isEnabled());
            dialog->grab().save(QStringLiteral(VANTREL_SCREENSHOT_DIR "/new-job-dialog.png"));
            fields.at(2)->setText(QStringLiteral("pass phrase"));
            seen << QString::number(ok->isEnabled());
            ok->click();
        });
        answering.start();
        const std::optional<NewJobAnswer> answer = systemNewJobAsker(&window)(QStringLiteral("blink"));
        // In order: the offered name, the two passphrase fields hidden, OK disabled for the
        // mismatch, OK enabled once both agree.
        QCOMPARE(seen, (QStringList{"blink", "1", "1", "0", "1"}));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->name, QStringLiteral("Line C"));
        QCOMPARE(answer->passphrase, QStringLiteral("pass phrase"));
    }

    void aNewJobIsSavedFromTheCurrentSettingsAndOfferedAgain()
    {
        const WindowDesk desk({});
        const QString saved = desk.home().scratchPath() + QStringLiteral("/line-b.vfjob");
        ContentView::Dependencies dependencies = desk.dependencies();
        QStringList suggested;
        dependencies.newJobAsker = [](const QString&) {
            return std::optional(NewJobAnswer{QStringLiteral("Line B"), QStringLiteral("s3cret engineer")});
        };
        // Records the path the window proposes but answers with another, so the test can tell the
        // proposal from the place where the file is written.
        dependencies.saveFileChooser = [&](const SaveFileQuestion& question) {
            suggested << question.suggestedPath;
            return std::optional(saved);
        };
        WindowDriver driver(std::move(dependencies));
        launch(driver);
        // The new job takes its image from the current selection, so one has to be chosen first.
        QTest::mouseClick(driver.button(QStringLiteral("Browse...")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
        driver.window().contentView().station().setUploadRetries(1);
        const BootCheckSettings check{QStringLiteral("^ready {serial}$"), 7};
        // An empty answer means the setting was accepted; under an open job the same setter
        // returns a sentence instead.
        QCOMPARE(driver.window().contentView().station().setBootCheck(check), QString());

        WindowDriver::trigger(*driver.menu(QStringLiteral("File")),
                              QStringLiteral("New Job from Current Settings..."));
        // The title shows that saving also opens the new job, with no separate step.
        QTRY_COMPARE_WITH_TIMEOUT(driver.window().windowTitle(),
                                  QStringLiteral("Vantrel Firmware Uploader - Job \"Line B\""), waitMs);
        // The proposal joins the folder of the image with the name given for the job: "Line B"
        // gives "Line B.vfjob".
        QCOMPARE(suggested, QStringList{desk.imageFolder() + QStringLiteral("/Line B.vfjob")});
        const std::variant<ProductionJob, QString> read = JobFile::read(saved);
        // read() gives either a job or a sentence saying why not. Checking first matters, because
        // std::get throws when the variant holds the other type.
        QVERIFY(std::holds_alternative<ProductionJob>(read));
        const ProductionJob& job = std::get<ProductionJob>(read);
        QCOMPARE(job.imagePath, desk.imageFolder() + QStringLiteral("/blink.hex"));
        QCOMPARE(job.imageSha256, sha256OfFile(job.imagePath));
        // 1 differs from the station's initial 0, so the value has to come from the setting made
        // above.
        QCOMPARE(job.retries, 1);
        QCOMPARE(job.bootCheck, std::optional(check));
        QCOMPARE(job.fleetStore, std::nullopt);
        // Only the passphrase's hash is kept, and it is the passphrase's.
        QVERIFY(!fileBytes(saved).contains("s3cret"));
        QVERIFY(EngineerPassphrase::matches(job.passphraseHash, QStringLiteral("s3cret engineer")));
        // The plain passphrase must not reach the console either, which an operator can read.
        QVERIFY(!driver.readTranscript(QStringLiteral("Console Output")).contains(QStringLiteral("s3cret")));

        // Closed, it is offered among the recent jobs; a job file gone since is shown but cannot be opened.
        WindowDriver::trigger(*driver.menu(QStringLiteral("File")), QStringLiteral("Close Job"));
        QCOMPARE(driver.window().windowTitle(), plainTitle);
        QMenu* recent = driver.menu(QStringLiteral("File/Open Recent Job"));
        QCOMPARE(WindowDriver::entries(*recent), QStringList{saved});
        // A recent job is listed under its full path, which therefore also serves to find the
        // entry.
        WindowDriver::trigger(*recent, saved);
        QTRY_COMPARE_WITH_TIMEOUT(driver.window().windowTitle(),
                                  QStringLiteral("Vantrel Firmware Uploader - Job \"Line B\""), waitMs);
        QVERIFY(QFile::remove(saved));
        // Looked at as the menu opens, off the GUI thread: the entry follows once that is known.
        recent = driver.menu(QStringLiteral("File/Open Recent Job"));
        // The macro reads the same menu again until the brackets appear. Right after opening, the
        // entry may still look as if it could be chosen.
        QTRY_COMPARE_WITH_TIMEOUT(WindowDriver::entries(*recent), QStringList{u'[' + saved + u']'}, waitMs);
    }
};

QTEST_MAIN(JobWindowTest)
#include "tst_JobWindow.moc"
