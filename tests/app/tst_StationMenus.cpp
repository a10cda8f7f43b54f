#include "StandInDesk.h"
#include "Transcript.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "app/BootCheckDialog.h"
#include "station/Station.h"
#include "station/StationSettings.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;
const QString mega = QStringLiteral("Arduino Mega or Mega 2560");

// Stand-in boards, a sysfs tree that places ttyACM0 in slot 1-1.3 (ttyACM5 in none), one image, and the
// station remembered from one window to the next; the name dialog gives the answers each case hands it.
WindowDesk::Options slotted()
{
    return {.usbSlots = {{QStringLiteral("ttyACM0"), QStringLiteral("1-1/1-1.3")}},
            .firstListingSettling = 300ms,
            .remembers = true};
}

} // namespace

// The station's menus in the window: a slot named from its board's entry, its upload row and the Station
// menu, and how often a failed upload is tried again.
class StationMenusTest : public QObject
{
    Q_OBJECT

    static void launch(WindowDriver& driver)
    {
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
    }

    static QString boardRow(const QString& port, const QString& slot = QString())
    {
        return port + " - " + (slot.isEmpty() ? mega : slot + " · " + mega);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aSlotIsNamedFromItsBoardEntryAndShownWhereverTheBoardIs()
    {
        const WindowDesk desk(slotted());
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM0", ""));
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM5", ""));
        WindowDriver driver(desk.dependencies());
        launch(driver);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(),
                                  (QStringList{boardRow("/dev/ttyACM0", "1-1.3"), boardRow("/dev/ttyACM5")}),
                                  waitMs);

        // A board that does not tell where it sits says so, and offers nothing.
        QMenu* menu = driver.openBoardMenu(boardRow("/dev/ttyACM5"));
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu),
                 QStringList{"[No slot known for /dev/ttyACM5 (slots are read for USB boards on Linux)]"});
        menu->close();

        desk.answerSlotName(QStringLiteral("  Left 1 "));
        menu = driver.openBoardMenu(boardRow("/dev/ttyACM0", "1-1.3"));
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu), QStringList{"Name Slot 1-1.3..."});
        WindowDriver::trigger(*menu, "Name Slot 1-1.3...");
        menu->close();
        QCOMPARE(desk.slotQuestions(),
                 QStringList{"Name of the slot at USB 1-1.3, where /dev/ttyACM0 sits (empty: the USB path is "
                             "shown):"});
        QCOMPARE(driver.boardRows(),
                 (QStringList{boardRow("/dev/ttyACM0", "Left 1"), boardRow("/dev/ttyACM5")}));

        // The menu key opens the current board's menu; a cancelled dialog changes nothing.
        menu = driver.openBoardMenu(boardRow("/dev/ttyACM0", "Left 1"), true);
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu), QStringList{"Rename Slot Left 1..."});
        WindowDriver::trigger(*menu, "Rename Slot Left 1...");
        menu->close();
        QCOMPARE(desk.slotQuestions().size(), 2);
        QCOMPARE(driver.boardRows().first(), boardRow("/dev/ttyACM0", "Left 1"));

        // Its upload row shows the name too, and the row's own menu renames the slot.
        driver.chooseBoard(boardRow("/dev/ttyACM0", "Left 1"));
        driver.tickBoard(boardRow("/dev/ttyACM5"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("Upload to 2 boards")->isEnabled(), waitMs);
        QTest::mouseClick(driver.button("Upload to 2 boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QVERIFY(table);
        QCOMPARE(table->cellText("/dev/ttyACM0", UploadJobTable::SlotColumn), QStringLiteral("Left 1"));
        QCOMPARE(table->cellText("/dev/ttyACM5", UploadJobTable::SlotColumn), QString());

        desk.answerSlotName(QStringLiteral("Right 2"));
        menu = driver.openUploadRowMenu("/dev/ttyACM0");
        QVERIFY(menu);
        WindowDriver::trigger(*menu, "Rename Slot Left 1...");
        menu->close();
        QCOMPARE(table->cellText("/dev/ttyACM0", UploadJobTable::SlotColumn), QStringLiteral("Right 2"));
        QCOMPARE(driver.boardRows().first(), boardRow("/dev/ttyACM0", "Right 2"));
        menu = driver.openUploadRowMenu("/dev/ttyACM5", true);
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu),
                 QStringList{"[No slot known for /dev/ttyACM5 (slots are read for USB boards on Linux)]"});
        menu->close();

        // Station > Name a Slot lists the boards that tell their slot; an empty name shows the USB path.
        QMenu* station = driver.menu("Station/Name a Slot");
        QVERIFY(station);
        QCOMPARE(WindowDriver::entries(*station), QStringList{"Right 2 — 1-1.3 (/dev/ttyACM0)..."});
        desk.answerSlotName(QString());
        WindowDriver::trigger(*station, "Right 2 — 1-1.3 (/dev/ttyACM0)...");
        QCOMPARE(driver.boardRows().first(), boardRow("/dev/ttyACM0", "1-1.3"));
        QCOMPARE(table->cellText("/dev/ttyACM0", UploadJobTable::SlotColumn), QStringLiteral("1-1.3"));
        QCOMPARE(StationSettings(desk.settingsFile()).slotName("1-1.3"), QString());
    }

    void theStationMenuSaysWhenNoBoardTellsItsSlot()
    {
        const WindowDesk desk(slotted());
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM5", "SN5"));
        WindowDriver driver(desk.dependencies());
        launch(driver);
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(), QStringList{boardRow("/dev/ttyACM5")}, waitMs);
        QMenu* station = driver.menu("Station/Name a Slot");
        QVERIFY(station);
        QCOMPARE(WindowDriver::entries(*station),
                 QStringList{"[None of the boards plugged in has a known USB slot (slots are read for USB "
                             "boards on Linux)]"});
    }

    void theRetryCountIsChosenFromTheStationMenuAndRemembered()
    {
        const WindowDesk desk(slotted());
        // The first try loses sync with the bootloader; the next one goes through.
        desk.boards().setUpload(
            "if [ -e \"$HOME/tried\" ]; then echo 'avrdude done.  Thank you.' >&2; exit 0; fi\n"
            "touch \"$HOME/tried\"; echo 'avrdude: stk500v2_getsync(): not in sync: resp=0x00' >&2; exit 1");
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM0", "SN0"));
        {
            WindowDriver driver(desk.dependencies());
            launch(driver);
            QMenu* retries = driver.menu("Station/Retry a Failed Upload");
            QVERIFY(retries);
            const QStringList choices{"Never", "Up to 1 time", "Up to 2 times", "Up to 3 times"};
            QCOMPARE(WindowDriver::entries(*retries), choices);
            const auto checked = [retries] {
                QStringList shown;
                for (const QAction* action : retries->actions()) {
                    if (action->isChecked())
                        shown << action->text();
                }
                return shown;
            };
            QCOMPARE(checked(), QStringList{"Never"});
            WindowDriver::trigger(*retries, "Up to 2 times");
            QCOMPARE(checked(), QStringList{"Up to 2 times"});

            // The single upload is tried again after the lost sync, and goes through.
            QTRY_VERIFY_WITH_TIMEOUT(driver.button("3. Upload Firmware")->isEnabled(), waitMs);
            QTest::mouseClick(driver.button("3. Upload Firmware"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(driver.state().uploadStatus() ==
                                         (WindowState::UploadStatus{false, UploadOutcome::Done, {}}),
                                     waitMs);
            const QString console = maskTimestamps(driver.state().consoleOutput());
            QVERIFY2(console.contains("=== Attempt 1 of 3 ===") && console.contains("=== Attempt 2 of 3 ==="),
                     qPrintable(console));
            QVERIFY2(!console.contains("=== Attempt 3 of 3 ==="), qPrintable(console));
        }
        // The next launch has the same count ticked.
        WindowDriver relaunched(desk.dependencies());
        QMenu* retries = relaunched.menu("Station/Retry a Failed Upload");
        QVERIFY(retries);
        for (const QAction* action : retries->actions())
            QCOMPARE(action->isChecked(), action->text() == QStringLiteral("Up to 2 times"));
    }

    // Station > Boot Check...: a pattern that is no regular expression is refused in the dialog, naming
    // it; a usable one is taken by the station and is there again at the next launch.
    void theBootCheckIsSetInItsDialogAndRemembered()
    {
        const WindowDesk desk(slotted());
        const auto openDialog = [](WindowDriver& driver) -> BootCheckDialog* {
            QMenu* station = driver.menu("Station");
            if (!station)
                return nullptr;
            WindowDriver::trigger(*station, "Boot Check...");
            return driver.window().findChild<BootCheckDialog*>();
        };
        const auto okButton = [](BootCheckDialog& dialog) {
            return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        };
        {
            WindowDriver driver(desk.dependencies());
            launch(driver);
            QVERIFY(!driver.window().contentView().station().bootCheck());
            BootCheckDialog* dialog = openDialog(driver);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), waitMs);
            auto* on = dialog->findChild<QCheckBox*>();
            auto* pattern = dialog->findChild<QLineEdit*>();
            QVERIFY(on && pattern);
            QVERIFY(!on->isChecked());
            QVERIFY(!pattern->isEnabled());
            QTest::mouseClick(on, Qt::LeftButton);
            QVERIFY(pattern->isEnabled());
            pattern->setFocus();
            QTest::keyClicks(pattern, "FW-(OK");
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            const auto shownRefusal = [dialog] {
                for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (label->isVisible() && label->text().startsWith(u"The boot check's pattern"))
                        return label->text();
                }
                return QString();
            };
            QCOMPARE(shownRefusal(),
                     QStringLiteral("The boot check's pattern \"FW-(OK\" is not a valid regular "
                                    "expression: missing closing parenthesis (at character 7)."));
            QVERIFY(!driver.window().contentView().station().bootCheck());

            pattern->clear();
            QTest::keyClicks(pattern, "FW-OK serial={serial}");
            QSpinBox* seconds = dialog->findChildren<QSpinBox*>().first();
            seconds->setValue(20);
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!driver.window().findChild<BootCheckDialog*>(), waitMs);
            QCOMPARE(driver.window().contentView().station().bootCheck(),
                     (BootCheckSettings{"FW-OK serial={serial}", 20, 115200}));
        }
        WindowDriver relaunched(desk.dependencies());
        QCOMPARE(relaunched.window().contentView().station().bootCheck(),
                 (BootCheckSettings{"FW-OK serial={serial}", 20, 115200}));
        launch(relaunched);
        BootCheckDialog* dialog = openDialog(relaunched);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("FW-OK serial={serial}"));
        // Turned off, the fields are kept for the next time it is turned on.
        QTest::mouseClick(dialog->findChild<QCheckBox*>(), Qt::LeftButton);
        QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
        QVERIFY(!relaunched.window().contentView().station().bootCheck());
        QTRY_VERIFY_WITH_TIMEOUT(!relaunched.window().findChild<BootCheckDialog*>(), waitMs);
        dialog = openDialog(relaunched);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("FW-OK serial={serial}"));
    }
};

QTEST_MAIN(StationMenusTest)
#include "tst_StationMenus.moc"
