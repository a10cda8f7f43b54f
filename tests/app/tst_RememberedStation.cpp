#include "StandInDesk.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "station/StationSettings.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;

// A stand-in arduino-cli whose watch reports the boards listed in ~/events and then follows that file.
const QString toolBody = QStringLiteral(
    "case \"$1\" in\n"
    "  board) [ \"$3\" = --watch ] && exec tail -n +1 -F -s 0.05 \"$HOME/events\" 2>/dev/null; true ;;\n"
    "  *) exit 9 ;;\n"
    "esac\n");

QString added(const QString& port, const QString& serialNumber)
{
    return StandInDesk::megaAdded(port, serialNumber) + u'\n';
}

// The stand-in above, three images, and the station remembered from one window to the next.
WindowDesk::Options remembering()
{
    return {.tool = toolBody,
            .images = {QStringLiteral("a.hex"), QStringLiteral("b.hex"), QStringLiteral("c.hex")},
            .firstListingSettling = 300ms,
            .remembers = true};
}

} // namespace

// The station comes back at the next launch: folder, image, ticked boards and station mode.
class RememberedStationTest : public QObject
{
    Q_OBJECT

    static QCheckBox* checkBox(WindowDriver& driver, const QString& text)
    {
        for (QCheckBox* box : driver.window().findChildren<QCheckBox*>()) {
            if (box->text() == text)
                return box;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theStationComesBackAtTheNextLaunch()
    {
        const WindowDesk desk(remembering());
        desk.setEvents({StandInDesk::megaAdded("/dev/ttyACM0", "A"),
                        StandInDesk::megaAdded("/dev/ttyACM1", "B"),
                        StandInDesk::megaAdded("/dev/ttyACM2", "C")});
        {
            WindowDriver first(desk.dependencies());
            first.show();
            QTRY_VERIFY_WITH_TIMEOUT(first.visible<WorkflowPanel>(), waitMs);
            QTest::mouseClick(first.button("Browse..."), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(first.picker("Firmware file:"), waitMs);
            first.choose(first.picker("Firmware file:"), "b.hex");
            QTRY_COMPARE_WITH_TIMEOUT(first.boardRows().size(), 3, waitMs);
            first.chooseBoard("/dev/ttyACM0 - Arduino Mega or Mega 2560");
            first.tickBoard("/dev/ttyACM2 - Arduino Mega or Mega 2560");
            QCOMPARE(first.chosenBoardRows().size(), 2);
            QTest::mouseClick(checkBox(first, "Upload automatically when a board is plugged in"),
                              Qt::LeftButton);
        }

        // Launched again with the boards plugged in the other way round, and one of them missing; the first
        // to come is not one of them, and is not chosen by itself.
        desk.setEvents(
            {StandInDesk::megaAdded("/dev/ttyACM1", "B"), StandInDesk::megaAdded("/dev/ttyACM2", "C")});
        WindowDriver second(desk.dependencies());
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(second.visible<WorkflowPanel>(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(second.state().selectedHexFile(),
                                  std::optional(desk.imageFolder() + "/b.hex"), waitMs);
        QCOMPARE(second.state().hexDirectory(), std::optional(desk.imageFolder()));
        QTRY_COMPARE_WITH_TIMEOUT(second.boardRows().size(), 2, waitMs);
        // The remembered boards are ticked once the boards there at launch have all been reported.
        QTRY_COMPARE_WITH_TIMEOUT(second.chosenBoardRows(),
                                  QStringList{"/dev/ttyACM2 - Arduino Mega or Mega 2560"}, waitMs);
        QVERIFY(second.state().stationMode());
        QVERIFY(checkBox(second, "Upload automatically when a board is plugged in")->isChecked());
        QVERIFY(second.state().consoleOutput().contains("Station mode on"));
        QVERIFY(!second.alert("Error"));

        // What is remembered is what is ticked now: the board that was missing at launch is forgotten, and
        // is not ticked when it comes later.
        QFile events(desk.home().path() + QStringLiteral("/events"));
        QVERIFY(events.open(QIODevice::WriteOnly | QIODevice::Append));
        events.write(added("/dev/ttyACM0", "A").toUtf8());
        events.close();
        QTRY_COMPARE_WITH_TIMEOUT(second.boardRows().size(), 3, waitMs);
        QCOMPARE(second.chosenBoardRows(), QStringList{"/dev/ttyACM2 - Arduino Mega or Mega 2560"});
    }

    // What the operator changes through the station is written as it changes, and the next launch hands
    // it to the station again.
    void theStationsOptionsAreWrittenBackAsTheyChange()
    {
        const WindowDesk desk(remembering());
        {
            WindowDriver first(desk.dependencies());
            Station& station = first.window().contentView().station();
            station.setUploadRetries(2);
            station.nameSlot(QStringLiteral("1-1.3"), QStringLiteral("Left 1"));
            station.nameSlot(QStringLiteral("1-1.4"), QStringLiteral("Right 2"));
            station.setStationMode(true);
            const StationSettings written(desk.settingsFile());
            QCOMPARE(written.uploadRetries(), 2);
            QCOMPARE(written.slotNames(),
                     (QMap<QString, QString>{{"1-1.3", "Left 1"}, {"1-1.4", "Right 2"}}));
            QVERIFY(written.stationMode());
            station.nameSlot(QStringLiteral("1-1.4"), QString());
            QCOMPARE(StationSettings(desk.settingsFile()).slotNames(),
                     (QMap<QString, QString>{{"1-1.3", "Left 1"}}));
        }
        WindowDriver second(desk.dependencies());
        const StationOptions& options = second.window().contentView().station().options();
        QCOMPARE(options.retries, 2);
        QCOMPARE(options.slotNames.names(), (QMap<QString, QString>{{"1-1.3", "Left 1"}}));
        QVERIFY(options.stationMode);
        // Station mode comes on once the boards are followed; switched off, that is written too.
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(second.state().stationMode(), waitMs);
        QTest::mouseClick(checkBox(second, "Upload automatically when a board is plugged in"),
                          Qt::LeftButton);
        QVERIFY(!second.state().stationMode());
        QVERIFY(!StationSettings(desk.settingsFile()).stationMode());
    }

    void whatIsGoneIsForgottenQuietly()
    {
        const WindowDesk desk(remembering());
        {
            WindowDriver first(desk.dependencies());
            first.show();
            QTRY_VERIFY_WITH_TIMEOUT(first.visible<WorkflowPanel>(), waitMs);
            QTest::mouseClick(first.button("Browse..."), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(first.picker("Firmware file:"), waitMs);
            first.choose(first.picker("Firmware file:"), "c.hex");
        }
        // The image gone: the folder comes back without a chosen image.
        QVERIFY(QFile::remove(desk.imageFolder() + "/c.hex"));
        {
            WindowDriver second(desk.dependencies());
            second.show();
            QTRY_COMPARE_WITH_TIMEOUT(second.state().hexFiles().size(), 2, waitMs);
            QCOMPARE(second.state().selectedHexFile(), std::nullopt);
            QVERIFY(!second.state().stationMode());
        }
        // The folder gone: nothing comes back, and nothing is said about it.
        QVERIFY(QDir(desk.imageFolder()).removeRecursively());
        WindowDriver third(desk.dependencies());
        third.show();
        QTRY_VERIFY_WITH_TIMEOUT(third.visible<WorkflowPanel>(), waitMs);
        QTest::qWait(300);
        QCOMPARE(third.state().hexDirectory(), std::nullopt);
        QVERIFY(!third.alert("Error"));
    }
};

QTEST_MAIN(RememberedStationTest)
#include "tst_RememberedStation.moc"
