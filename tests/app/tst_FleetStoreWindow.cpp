/*
 * Drives the application's window against a test database, from choosing a fleet store to sending
 * records and reading the report. Each test creates a database and a desk, replaces the dialogs in
 * the desk's dependencies with functions that answer at once, and then works through the menus.
 * Connecting and sending take their time, so their results are awaited with the QTRY macros, while
 * effects a menu entry must have at once are compared directly. What has to outlast a window is
 * read from the settings file and the database after that window is gone.
 */
#include "StandInJob.h"
#include "TestDatabase.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "app/FleetReportWindow.h"
#include "station/StationSettings.h"
#include "station/UploadRecordLog.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUuid>

using namespace std::chrono_literals;

namespace {

// The limit for each single wait. The QTRY macros go on as soon as their condition holds, so only
// a failing run takes this long.
constexpr int waitMs = 30000;

// A successful upload made just now. The number only changes the port, so records made on one day
// share image and day and fall into one line of the report.
UploadRecord recordAt(int number)
{
    UploadRecord record;
    record.time = QDateTime::currentDateTime();
    record.imageFileName = QStringLiteral("blink.hex");
    record.port = QStringLiteral("/dev/ttyACM%1").arg(number);
    record.outcome = UploadOutcome::Done;
    // A fresh id for every call keeps two otherwise similar records apart.
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return record;
}

} // namespace

// Station > Fleet Store... in the window: the answer is remembered, and the line under the tally says
// where the record stands; a store that refuses the station is one alert however often it is tried.
class FleetStoreWindowTest : public QObject
{
    Q_OBJECT

    static QString fleetLine(WindowDriver& driver)
    {
        // Gives an empty text both when the label does not exist and when it is hidden, so tests
        // can compare with an empty string for "no line shown". isVisibleTo asks about the label
        // within the window, whether or not the window itself is on screen.
        const auto* label = driver.window().findChild<QLabel*>(QStringLiteral("fleetStoreLine"));
        return label && label->isVisibleTo(&driver.window()) ? label->text() : QString();
    }

    static void ask(WindowDriver& driver)
    {
        // Takes the operator's way through the menu. The question is answered by the
        // fleetStoreAsker of the test, so no dialog has to be operated and the answer has been
        // given when this returns.
        QMenu* station = driver.menu(QStringLiteral("Station"));
        QVERIFY(station);
        WindowDriver::trigger(*station, QStringLiteral("Fleet Store..."));
    }

private Q_SLOTS:
    // Texts formatted by locale would otherwise differ between machines and fail the comparisons.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theLineFollowsTheRecordAndTheChoiceIsRemembered()
    {
        QString why;
        // If no database can be created, why holds the reason and becomes the message of the
        // failed check.
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const WindowDesk desk({.firstListingSettling = 300ms, .remembers = true});
        // The second value is the name the station goes by in the store: the report and the query
        // below both find the records under it.
        const FleetStoreSettings chosen{database->uri(), QStringLiteral("line-2-a")};
        auto dependencies = desk.dependencies();
        const QString exported = desk.home().scratchPath() + QStringLiteral("/report.csv");
        dependencies.saveFileChooser = [exported](const SaveFileQuestion&) {
            return std::optional(exported);
        };
        // Collects the setting each question started from, to show that the operator is offered
        // the current choice.
        QList<std::optional<FleetStoreSettings>> asked;
        // Captures by reference, so the variables it uses are declared outside the block and
        // outlive the window that calls it.
        dependencies.fleetStoreAsker = [&](const std::optional<FleetStoreSettings>& current) {
            asked.append(current);
            return std::optional(FleetStoreAnswer{chosen});
        };
        {
            // The block ends this window before the settings and the database are read, and before
            // a second window opens on the same desk.
            WindowDriver driver(dependencies);
            driver.show();
            QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
            QCOMPARE(fleetLine(driver), QString());
            ask(driver);
            // Asked exactly once, and with no current setting, as none had been chosen yet.
            QCOMPARE(asked, (QList<std::optional<FleetStoreSettings>>{std::nullopt}));
            QTRY_COMPARE_WITH_TIMEOUT(fleetLine(driver),
                                      QStringLiteral("Fleet store: connected, nothing to send yet"), waitMs);
            // Lines another program leaves in the record are found and sent too.
            QVERIFY(!UploadRecordLog(desk.recordFolder()).appendRecords({recordAt(0), recordAt(1)}).error);
            QTRY_COMPARE_WITH_TIMEOUT(fleetLine(driver), QStringLiteral("Fleet store: all 2 records sent"),
                                      waitMs);

            // File > Fleet Report...: the store's figures as a table, and its CSV.
            QMenu* file = driver.menu(QStringLiteral("File"));
            QVERIFY(file);
            WindowDriver::trigger(*file, QStringLiteral("Fleet Report..."));
            // The pointer is set inside the awaited condition: each attempt searches again until
            // the report window exists and has its row. One row is right for two records, since
            // station, image and day are the same.
            FleetReportWindow* report = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((report = driver.window().findChild<FleetReportWindow*>()) &&
                                         report->model().rowCount() == 1,
                                     waitMs);
            const QAbstractItemModel& table = report->model();
            QStringList cells;
            for (int column = 0; column < table.columnCount(); ++column)
                cells << table.index(0, column).data().toString();
            // In order: station, image, day, uploads, passes, failures, yield and failed serial
            // numbers. Two passes out of two uploads give 100.0%, and without a failure the last
            // cell is empty.
            QCOMPARE(cells, (QStringList{QStringLiteral("line-2-a"), QStringLiteral("blink.hex"),
                                         QDate::currentDate().toString(Qt::ISODate), QStringLiteral("2"),
                                         QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("100.0%"),
                                         QString()}));
            driver.saveScreenshot(QStringLiteral("fleet-report"));
            QPushButton* exportButton = nullptr;
            for (QPushButton* button : report->findChildren<QPushButton*>())
                if (button->text() == u"Export CSV...")
                    exportButton = button;
            QVERIFY(exportButton && exportButton->isEnabled());
            exportButton->click();
            // Waits for content, not just for the file to exist. A new QFileInfo for each attempt
            // avoids a remembered size.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(exported).size() > 0, waitMs);
            QFile csv(exported);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // The same figures as in the table, with CRLF line ends. The comma before the last
            // line end belongs to the empty field for failed serial numbers.
            QCOMPARE(csv.readAll(),
                     QByteArray("Station,Image,Day,Uploads,Passes,Failures,Yield,Failed serial numbers\r\n"
                                "line-2-a,blink.hex,") +
                         QDate::currentDate().toString(Qt::ISODate).toUtf8() + ",2,2,0,100.0%,\r\n");
        }
        QCOMPARE(StationSettings(desk.settingsFile()).fleetStore(), std::optional(chosen));
        // The query returns one row with one column. PostgreSQL counts in 64 bits, hence the type
        // of the expected value.
        QCOMPARE(database->rows(QStringLiteral("SELECT count(*) FROM uploads WHERE station = 'line-2-a'"))
                     .first()
                     .first(),
                 QVariant(qint64(2)));

        // The next window sends where the last one did.
        WindowDriver again(desk.dependencies());
        // This window gets fresh dependencies without the asker above, so its store can only come
        // from the remembered settings.
        again.show();
        QTRY_COMPARE_WITH_TIMEOUT(fleetLine(again), QStringLiteral("Fleet store: all 2 records sent"),
                                  waitMs);
    }

    // A job's fleet store is the window's while the job is open: its record (in the job's folder) is sent
    // there, the report is offered, and closing the job ends it without the operator's choice changing.
    void aJobsFleetStoreIsFollowedWhileItIsOpen()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const WindowDesk desk({.firstListingSettling = 300ms, .remembers = true});
        const QString job = desk.home().scratchPath() + QStringLiteral("/jobs/line.vfjob");
        const QString jobRecord = desk.home().scratchPath() + QStringLiteral("/job-record");
        const FleetStoreSettings jobsStore{database->uri(), QStringLiteral("job-line")};
        const BootCheckSettings jobsCheck{QStringLiteral("^serial={serial}$"), 5};
        // The sections are made from the same objects the test compares with later, so file and
        // expectation cannot drift apart.
        writeJobFile(job, jobFields(QStringLiteral("Fleet line"),
                                    desk.imageFolder() + QStringLiteral("/blink.hex"),
                                    {{"record", QJsonObject{{"folder", jobRecord}}},
                                     {"fleetStore", jobsStore.toJobSection()},
                                     {"bootCheck", jobsCheck.toJobSection()}}));
        auto dependencies = desk.dependencies();
        dependencies.jobFileOpener = [job](const QString&) { return std::optional(job); };
        {
            WindowDriver driver(dependencies);
            driver.show();
            QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
            QMenu* file = driver.menu(QStringLiteral("File"));
            QVERIFY(file);
            // The entry is listed in brackets as long as there is no store to report on, and
            // without them once the job has brought one. The test tells the two states apart by
            // this.
            QVERIFY(WindowDriver::entries(*file).contains(QStringLiteral("[Fleet Report...]")));
            WindowDriver::trigger(*file, QStringLiteral("Open Job..."));
            QTRY_COMPARE_WITH_TIMEOUT(fleetLine(driver),
                                      QStringLiteral("Fleet store: connected, nothing to send yet"), waitMs);
            // Stays valid while the job is opened and closed: the session belongs to the window,
            // and only its store changes.
            const WindowSession& session = driver.window().contentView().session();
            QVERIFY(session.fleetStore());
            QCOMPARE(session.fleetStore()->settings(), jobsStore);
            QCOMPARE(driver.window().contentView().station().options().bootCheck, std::optional(jobsCheck));
            QVERIFY(WindowDriver::entries(*file).contains(QStringLiteral("Fleet Report...")));

            // Written to the job's own record folder, not to the desk's, so these records are sent
            // only if the window follows the folder named in the job.
            QVERIFY(!UploadRecordLog(jobRecord).appendRecords({recordAt(0), recordAt(1)}).error);
            QTRY_COMPARE_WITH_TIMEOUT(fleetLine(driver), QStringLiteral("Fleet store: all 2 records sent"),
                                      waitMs);

            WindowDriver::trigger(*file, QStringLiteral("Close Job"));
            // Compared without waiting: once the entry has been triggered, the store, its line and
            // the job's boot check must already be gone.
            QCOMPARE(session.fleetStore(), nullptr);
            QCOMPARE(fleetLine(driver), QString());
            QCOMPARE(driver.window().contentView().station().options().bootCheck, std::nullopt);
            QVERIFY(WindowDriver::entries(*file).contains(QStringLiteral("[Fleet Report...]")));
        }
        QCOMPARE(database->rows(QStringLiteral("SELECT count(*) FROM uploads WHERE station = 'job-line'"))
                     .first()
                     .first(),
                 QVariant(qint64(2)));
        // The job's store was the job's: the operator's own choice is still none.
        QCOMPARE(StationSettings(desk.settingsFile()).fleetStore(), std::nullopt);
        // Same rule for the boot check: a job's section applies while the job is open and must not
        // end up in the operator's settings.
        QCOMPARE(StationSettings(desk.settingsFile()).bootCheck(), std::nullopt);
    }

    void aRefusingStoreIsOneAlert()
    {
        QString why;
        const auto database = TestDatabase::create(&why);
        QVERIFY2(database, qPrintable(why));
        const WindowDesk desk({.firstListingSettling = 300ms});
        auto dependencies = desk.dependencies();
        QString missing = database->uri();
        // Changes only the database name. The slash before and the question mark after it keep the
        // same word elsewhere in the address untouched, so the server is still reached and does
        // the refusing itself.
        missing.replace(u'/' + database->name() + u'?', QStringLiteral("/nowhere?"));
        dependencies.fleetStoreAsker = [missing](const std::optional<FleetStoreSettings>&) {
            return std::optional(FleetStoreAnswer{FleetStoreSettings{missing, QString()}});
        };
        WindowDriver driver(dependencies);
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        ask(driver);
        QTRY_VERIFY_WITH_TIMEOUT(driver.alert(QStringLiteral("Error")), waitMs);
        const auto* store = driver.window().contentView().session().fleetStore();
        QVERIFY(store);
        // Tried again twice more: the alert still says it once.
        QTRY_VERIFY_WITH_TIMEOUT(store->state().passes >= 3, waitMs);
        // Read only after three passes. If each refusal added its text to the alert, the sentence
        // would be there three times by now.
        const QString told = driver.alert(QStringLiteral("Error"))->informativeText();
        QCOMPARE(told.count(QStringLiteral("The fleet store refused this station")), 1);
        // The reason in the server's own words must reach the operator, including the name of the
        // database.
        QVERIFY2(told.contains(u"database \"nowhere\" does not exist"), qPrintable(told));
        // Which of the two texts is shown depends on the moment of reading, as the attempts go on
        // meanwhile; both are accepted.
        QVERIFY2(fleetLine(driver).startsWith(u"Fleet store: connected") ||
                     fleetLine(driver).contains(u"refused by the server since"),
                 qPrintable(fleetLine(driver)));
        driver.saveScreenshot(QStringLiteral("fleet-store-refused"));
    }
};

// Unlike the command line tests, these need a full QApplication, because they show widgets.
QTEST_MAIN(FleetStoreWindowTest)
#include "tst_FleetStoreWindow.moc"
