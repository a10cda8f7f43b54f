#include "StandInDesk.h"
#include "Transcript.h"
#include "WindowDesk.h"
#include "WindowDriver.h"
#include "app/BootCheckDialog.h"
#include "app/SerialNumbersDialog.h"
#include "station/Station.h"
#include "station/StationSettings.h"
#include "ui/UploadJobTable.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The upper limit of a wait, 20 seconds. The QTRY macros go on as soon as their condition holds,
// so a long limit costs time only when a case fails.
constexpr int waitMs = 20000;
const QString mega = QStringLiteral("Arduino Mega or Mega 2560");

// Stand-in boards, a sysfs tree that places ttyACM0 in slot 1-1.3 (ttyACM5 in none), one image, and the
// station remembered from one window to the next; the name dialog gives the answers each case hands it.
WindowDesk::Options slotted()
{
    // The slot shown is the last part of the path given here: "1-1/1-1.3" appears as "1-1.3" in
    // the rows. Remembering is switched on for all the cases, because the relaunch cases need what
    // the first window stored.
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
        // The panel has to be visible before its Browse... button can be clicked, and the image
        // has to be chosen before an upload button can become enabled. On return both have been
        // waited for.
        driver.show();
        QTRY_VERIFY_WITH_TIMEOUT(driver.visible<WorkflowPanel>(), waitMs);
        QTest::mouseClick(driver.button("Browse..."), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.state().selectedHexFile().has_value(), waitMs);
    }

    // Spells a row of the board list as the window does. With "/dev/ttyACM0" and "1-1.3" it gives
    // "/dev/ttyACM0 - 1-1.3 · Arduino Mega or Mega 2560"; without a slot, the port is followed
    // directly by the board's name. The slot may be a name or a USB path, since the list shows
    // either in the same place.
    static QString boardRow(const QString& port, const QString& slot = QString())
    {
        return port + " - " + (slot.isEmpty() ? mega : slot + " · " + mega);
    }

private Q_SLOTS:
    // Qt Test runs this once before the first case. The expected texts are in English, and a fixed
    // default locale keeps the formatting of numbers and dates from following the machine the test
    // runs on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Takes one slot through all its names, from "1-1.3" to "Left 1", then "Right 2", and back to
    // "1-1.3" by an empty answer. The rename starts from a different menu each time, and the board
    // list is compared after each one. A second board without a slot is there throughout, to show
    // that it is left out.
    void aSlotIsNamedFromItsBoardEntryAndShownWhereverTheBoardIs()
    {
        const WindowDesk desk(slotted());
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM0", ""));
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM5", ""));
        WindowDriver driver(desk.dependencies());
        launch(driver);
        // The order of the rows is compared as well, which is what lets the later checks take the
        // first row as ttyACM0's.
        QTRY_COMPARE_WITH_TIMEOUT(driver.boardRows(),
                                  (QStringList{boardRow("/dev/ttyACM0", "1-1.3"), boardRow("/dev/ttyACM5")}),
                                  waitMs);

        // A board that does not tell where it sits says so, and offers nothing.
        QMenu* menu = driver.openBoardMenu(boardRow("/dev/ttyACM5"));
        QVERIFY(menu);
        // The whole list of entries is compared, so a naming entry offered beside this sentence
        // would fail too.
        QCOMPARE(WindowDriver::entries(*menu),
                 QStringList{"[No slot known for /dev/ttyACM5 (slots are read for USB boards on Linux)]"});
        menu->close();

        // The answer has to be ready before the entry is triggered, because the question is asked
        // during the trigger. The spaces around the name are there on purpose: "  Left 1 " has to
        // arrive in the rows as "Left 1".
        desk.answerSlotName(QStringLiteral("  Left 1 "));
        menu = driver.openBoardMenu(boardRow("/dev/ttyACM0", "1-1.3"));
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu), QStringList{"Name Slot 1-1.3..."});
        WindowDriver::trigger(*menu, "Name Slot 1-1.3...");
        menu->close();
        // The desk notes the questions it was asked. Comparing the full list shows that exactly
        // one was put so far, with the slot's path and the port in it.
        QCOMPARE(desk.slotQuestions(),
                 QStringList{"Name of the slot at USB 1-1.3, where /dev/ttyACM0 sits (empty: the USB path is "
                             "shown):"});
        // No wait here: the new name has to be in the list by the time the trigger has returned.
        QCOMPARE(driver.boardRows(),
                 (QStringList{boardRow("/dev/ttyACM0", "Left 1"), boardRow("/dev/ttyACM5")}));

        // The menu key opens the current board's menu; a cancelled dialog changes nothing.
        menu = driver.openBoardMenu(boardRow("/dev/ttyACM0", "Left 1"), true);
        QVERIFY(menu);
        QCOMPARE(WindowDriver::entries(*menu), QStringList{"Rename Slot Left 1..."});
        WindowDriver::trigger(*menu, "Rename Slot Left 1...");
        menu->close();
        // The count going from 1 to 2 proves that the dialog was asked again. Without it, the
        // unchanged row below could just as well mean that the entry did nothing.
        QCOMPARE(desk.slotQuestions().size(), 2);
        QCOMPARE(driver.boardRows().first(), boardRow("/dev/ttyACM0", "Left 1"));

        // Its upload row shows the name too, and the row's own menu renames the slot.
        driver.chooseBoard(boardRow("/dev/ttyACM0", "Left 1"));
        // One board is chosen and another ticked, so the button counts both and the upload runs as
        // jobs in the table, which has the slot column checked below.
        driver.tickBoard(boardRow("/dev/ttyACM5"));
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("Upload to 2 boards")->isEnabled(), waitMs);
        QTest::mouseClick(driver.button("Upload to 2 boards"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.state().isUploading(), waitMs);
        UploadJobTable* table = driver.visible<UploadJobTable>();
        QVERIFY(table);
        QCOMPARE(table->cellText("/dev/ttyACM0", UploadJobTable::SlotColumn), QStringLiteral("Left 1"));
        // A board without a known slot has an empty cell here, not the sentence that its menu
        // shows.
        QCOMPARE(table->cellText("/dev/ttyACM5", UploadJobTable::SlotColumn), QString());

        desk.answerSlotName(QStringLiteral("Right 2"));
        menu = driver.openUploadRowMenu("/dev/ttyACM0");
        QVERIFY(menu);
        WindowDriver::trigger(*menu, "Rename Slot Left 1...");
        menu->close();
        // The upload is over by now, yet its row follows the rename: the slot cell is not fixed at
        // the name the board had when the upload began.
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
        // An entry is made of the slot's name, its USB path and the port. ttyACM5 has no slot that
        // could be named, so this one entry is the whole list.
        QCOMPARE(WindowDriver::entries(*station), QStringList{"Right 2 — 1-1.3 (/dev/ttyACM0)..."});
        desk.answerSlotName(QString());
        WindowDriver::trigger(*station, "Right 2 — 1-1.3 (/dev/ttyACM0)...");
        QCOMPARE(driver.boardRows().first(), boardRow("/dev/ttyACM0", "1-1.3"));
        QCOMPARE(table->cellText("/dev/ttyACM0", UploadJobTable::SlotColumn), QStringLiteral("1-1.3"));
        // The settings file is read afresh by a separate object, which shows that the name was
        // removed from what is kept and not just from the window. A slot without a name gives an
        // empty string.
        QCOMPARE(StationSettings(desk.settingsFile()).slotName("1-1.3"), QString());
    }

    // With no slot to name, the submenu carries a sentence with the reason in place of an empty
    // list.
    void theStationMenuSaysWhenNoBoardTellsItsSlot()
    {
        const WindowDesk desk(slotted());
        desk.boards().send(StandInDesk::megaAdded("/dev/ttyACM5", "SN5"));
        WindowDriver driver(desk.dependencies());
        launch(driver);
        // The row has to be there first. Otherwise the submenu might be read before the window
        // knows of any board, and the sentence would say nothing about a board without a slot.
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
            // Collects the texts of all ticked entries instead of asking about one. Comparing the
            // result with a list of one text shows both that the right entry is ticked and that
            // the others are not.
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
            // Waiting for the outcome Done, and not just for the end of an attempt, keeps the
            // failed first try from ending the wait.
            QTRY_VERIFY_WITH_TIMEOUT(driver.state().uploadStatus() ==
                                         (WindowState::UploadStatus{false, UploadOutcome::Done, {}}),
                                     waitMs);
            const QString console = maskTimestamps(driver.state().consoleOutput());
            // "Up to 2 times" counts retries, so the first try makes it 1 + 2 = 3 attempts, hence
            // "of 3" in the headings. The second attempt succeeds, so the heading of the third
            // must be missing.
            QVERIFY2(console.contains("=== Attempt 1 of 3 ===") && console.contains("=== Attempt 2 of 3 ==="),
                     qPrintable(console));
            QVERIFY2(!console.contains("=== Attempt 3 of 3 ==="), qPrintable(console));
        }
        // The next launch has the same count ticked.
        WindowDriver relaunched(desk.dependencies());
        // The window is not launched here: the menu has to have its tick from the stored settings
        // as soon as the window is built.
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
        // The dialog does not hold up the trigger, so it can be looked up among the window's
        // children right afterwards. The result is null if the menu or the dialog is not found,
        // and the callers check for that. The return type is written out because a bare nullptr
        // and a dialog pointer would be deduced as different types.
        const auto openDialog = [](WindowDriver& driver) -> BootCheckDialog* {
            QMenu* station = driver.menu("Station");
            if (!station)
                return nullptr;
            WindowDriver::trigger(*station, "Boot Check...");
            return driver.window().findChild<BootCheckDialog*>();
        };
        // Asks the button box for its standard Ok button, so the lookup does not depend on how the
        // button is labelled.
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
            // The pattern field follows the check box: it is disabled while the check is off, and
            // the click below enables it.
            QVERIFY(!pattern->isEnabled());
            QTest::mouseClick(on, Qt::LeftButton);
            QVERIFY(pattern->isEnabled());
            pattern->setFocus();
            QTest::keyClicks(pattern, "FW-(OK");
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            // Only a visible label counts, so a refusal that is in the dialog but hidden gives an
            // empty string.
            const auto shownRefusal = [dialog] {
                for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (label->isVisible() && label->text().startsWith(u"The boot check's pattern"))
                        return label->text();
                }
                return QString();
            };
            // The pattern has six characters, F W - ( O K, and the open group is found unclosed at
            // its end. Counted from 1, the place after the last character is 7.
            QCOMPARE(shownRefusal(),
                     QStringLiteral("The boot check's pattern \"FW-(OK\" is not a valid regular "
                                    "expression: missing closing parenthesis (at character 7)."));
            // A refused pattern must leave the station as it was, without a boot check.
            QVERIFY(!driver.window().contentView().station().bootCheck());

            // Typed keys are added to the text already there, so the refused pattern is cleared
            // first. The same dialog is used on, which shows that a refusal does not end it.
            pattern->clear();
            QTest::keyClicks(pattern, "FW-OK serial={serial}");
            QSpinBox* seconds = dialog->findChildren<QSpinBox*>().first();
            seconds->setValue(20);
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            // A hidden dialog would still be found among the window's children, so this waits
            // until it has really been deleted. After that, the next lookup cannot return the old
            // one.
            QTRY_VERIFY_WITH_TIMEOUT(!driver.window().findChild<BootCheckDialog*>(), waitMs);
            // The pattern is kept as typed, with {serial} still in it. The 20 was set above, while
            // 115200 was not entered by the test: it is what the dialog gives when that setting is
            // left alone.
            QCOMPARE(driver.window().contentView().station().bootCheck(),
                     (BootCheckSettings{"FW-OK serial={serial}", 20, 115200}));
        }
        WindowDriver relaunched(desk.dependencies());
        // Compared before the window is shown: the station has its boot check back from the
        // settings when the window is built.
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
        // The station has to drop the check at once on Ok; only the removal of the dialog is
        // waited for.
        QVERIFY(!relaunched.window().contentView().station().bootCheck());
        QTRY_VERIFY_WITH_TIMEOUT(!relaunched.window().findChild<BootCheckDialog*>(), waitMs);
        // The earlier dialog is deleted by now, so its pointer must not be used again and a new
        // one is fetched.
        dialog = openDialog(relaunched);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("FW-OK serial={serial}"));
    }

    // Station > Serial Numbers...: the fields spell the scheme the station takes; one it refuses keeps
    // the dialog open saying why, as does station mode; switched off, the fields stay for the next time.
    void theSerialNumbersAreSetInTheirDialogAndRemembered()
    {
        const WindowDesk desk(slotted());
        const auto openDialog = [](WindowDriver& driver) -> SerialNumbersDialog* {
            QMenu* station = driver.menu("Station");
            if (!station)
                return nullptr;
            WindowDriver::trigger(*station, "Serial Numbers...");
            return driver.window().findChild<SerialNumbersDialog*>();
        };
        const auto okButton = [](SerialNumbersDialog& dialog) {
            return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        };
        // A field by the label a person reads beside it, or by its accessible name.
        const auto field = [](SerialNumbersDialog& dialog, const QString& name) -> QWidget* {
            // Labels are searched first, by their raw text with the & of the shortcut in it, as in
            // "&Address:"; the label's buddy is the field it belongs to. The accessible name is
            // tried only when no label has the text.
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text() == name)
                    return label->buddy();
            }
            for (QWidget* widget : dialog.findChildren<QWidget*>()) {
                if (widget->accessibleName() == name)
                    return widget;
            }
            return nullptr;
        };
        // A cast of null gives null, so a missing field and a field of another type both come out
        // as null for the caller to check.
        const auto lineEdit = [&field](SerialNumbersDialog& dialog, const QString& name) {
            return qobject_cast<QLineEdit*>(field(dialog, name));
        };
        const auto shownRefusal = [](SerialNumbersDialog& dialog) {
            const auto* refusal = dialog.findChild<QLabel*>(QStringLiteral("refusal"));
            return refusal->isVisible() ? refusal->text() : QString();
        };
        // On its box, where a person clicks: a check box wider than its text takes no click beyond it.
        const auto tick = [](QCheckBox* box) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        };
        // Selecting everything first makes the typed text replace the old one. Real key events are
        // sent so that the field's limits on typing apply, which setting the text from code could
        // bypass; the check of the 15 digits depends on it.
        const auto retype = [](QLineEdit* edit, const QString& text) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        SerialNumberScheme expected;
        expected.address = 0x3D000;
        expected.format = SerialNumberScheme::Format::Ascii;
        // The width counts the digits without the prefix, so number 42 is written as VT-00000042,
        // and 99999999 is the highest number that eight digits can hold.
        expected.width = 8;
        expected.prefix = QStringLiteral("VT-");
        expected.first = 42;
        expected.last = 99999999;
        {
            WindowDriver driver(desk.dependencies());
            launch(driver);
            Station& station = driver.window().contentView().station();
            QVERIFY(!station.serialNumbers());
            SerialNumbersDialog* dialog = openDialog(driver);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), waitMs);
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            auto* on = dialog->findChild<QCheckBox*>();
            QLineEdit* address = lineEdit(*dialog, "&Address:");
            auto* format = qobject_cast<QComboBox*>(field(*dialog, "&Format:"));
            auto* width = qobject_cast<QSpinBox*>(field(*dialog, "&Width:"));
            QLineEdit* prefix = lineEdit(*dialog, "&Prefix:");
            QLineEdit* first = lineEdit(*dialog, "First number");
            QLineEdit* last = lineEdit(*dialog, "Last number");
            QVERIFY(on && address && format && width && prefix && first && last);
            // The check box was found by its type alone; its text confirms that it is the one that
            // switches the numbers on.
            QCOMPARE(on->text(), QStringLiteral("Write a serial number into each board"));
            QVERIFY(!on->isChecked());
            QVERIFY(!address->isEnabled());
            // What a first scheme starts from: the page below the bootloader.
            QCOMPARE(address->text(), QStringLiteral("0x3D000"));
            tick(on);
            QVERIFY(on->isChecked());
            QVERIFY(address->isEnabled());
            QVERIFY(first->isEnabled() && last->isEnabled());
            // Width and prefix are the text format's.
            QVERIFY(!width->isEnabled() && !prefix->isEnabled());
            QCOMPARE(format->currentText(), QStringLiteral("32-bit number (uint32le)"));
            format->setCurrentIndex(format->findText(QStringLiteral("Text (ascii)")));
            QVERIFY(width->isEnabled() && prefix->isEnabled());
            width->setValue(8);
            retype(prefix, "VT-");
            retype(first, "42");
            // Past 15 digits a bound is not typed at all.
            retype(last, "1234567890123456");
            // Sixteen digits were typed and the last one, the 6, was not taken.
            QCOMPARE(last->text(), QStringLiteral("123456789012345"));
            retype(last, "99999999");
            // At its default size every text a person reads there is whole.
            for (const QWidget* text : dialog->findChildren<QWidget*>()) {
                // Buttons include check boxes and radio buttons here. A widget narrower than its
                // minimum size hint would cut its text; the failure message reads the text as a
                // property, because a plain QWidget has no text of its own.
                if (text->isVisible() &&
                    (qobject_cast<const QLabel*>(text) || qobject_cast<const QAbstractButton*>(text)))
                    QVERIFY2(text->width() >= text->minimumSizeHint().width(),
                             qPrintable(text->objectName() + text->property("text").toString()));
            }
            dialog->grab().save(QStringLiteral(VANTREL_SCREENSHOT_DIR "/serial-numbers-dialog.png"));
            // Tab goes through the fields as they are laid out, top to bottom, left to right.
            QList<QWidget*> chain{on};
            // The focus chain is a ring, so the walk ends when it comes back to the check box. It
            // holds widgets that Tab skips as well, such as labels, which is why only the relative
            // order is compared below.
            for (QWidget* next = on->nextInFocusChain(); next != on; next = next->nextInFocusChain())
                chain.append(next);
            const auto button = [dialog](const QString& text) -> QWidget* {
                for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
                    if (candidate->text() == text)
                        return candidate;
                }
                return nullptr;
            };
            const QList<QWidget*> laidOut{on,
                                          address,
                                          format,
                                          width,
                                          prefix,
                                          button("Numbers from"),
                                          first,
                                          last,
                                          button("Numbers from a file"),
                                          lineEdit(*dialog, "Number file"),
                                          button("Browse..."),
                                          lineEdit(*dialog, "P&laceholder (optional):"),
                                          okButton(*dialog)};
            // This has to come before the comparison: a widget that was not found would have index
            // -1 in the chain, and -1 is less than any real index, so the order could seem right.
            QVERIFY(!laidOut.contains(nullptr));
            for (qsizetype index = 1; index < laidOut.size(); ++index)
                QVERIFY2(chain.indexOf(laidOut[index - 1]) < chain.indexOf(laidOut[index]),
                         qPrintable(QString::number(index)));
            retype(address, "0x3E000");
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            // The address typed is exactly where the bootloader begins, which shows that the
            // boundary itself already counts as inside it.
            QCOMPARE(shownRefusal(*dialog),
                     QStringLiteral("The serial number's address 0x3E000 reaches into the bootloader (from "
                                    "0x3E000)."));
            QVERIFY(!station.serialNumbers());

            // 249856 is 0x3D000 in decimal (61 times 4096), so the field takes both spellings and
            // the scheme still equals the expected one.
            retype(address, "249856");
            // Once a field is edited the refusal no longer stands, and goes.
            QCOMPARE(shownRefusal(*dialog), QString());
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!driver.window().findChild<SerialNumbersDialog*>(), waitMs);
            QCOMPARE(station.serialNumbers(), std::optional(expected));
            // Both ends of the pool count: 99999999 - 42 + 1 = 99999958.
            QTRY_COMPARE_WITH_TIMEOUT(driver.state().serialNumbersLeft(),
                                      QStringLiteral("Serial numbers left: 99999958 of 42 to 99999999"),
                                      waitMs);

            // Station mode numbers its boards from the pool it has: the dialog says so and keeps the choice.
            station.setStationMode(true);
            QVERIFY(station.stationMode());
            dialog = openDialog(driver);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), waitMs);
            // A changed bound is typed so that the comparison with the expected scheme below can
            // show that it was not taken.
            retype(lineEdit(*dialog, "Last number"), "1000");
            QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(shownRefusal(*dialog),
                     QStringLiteral("Station mode is on: switch it off to change the serial numbers."));
            QCOMPARE(station.serialNumbers(), std::optional(expected));
            dialog->reject();
            QTRY_VERIFY_WITH_TIMEOUT(!driver.window().findChild<SerialNumbersDialog*>(), waitMs);
            // Station mode is remembered from one launch to the next. Left on, it would make the
            // dialog of the relaunched window refuse its changes as this one did.
            station.setStationMode(false);
        }
        WindowDriver relaunched(desk.dependencies());
        QCOMPARE(relaunched.window().contentView().station().serialNumbers(), std::optional(expected));
        launch(relaunched);
        SerialNumbersDialog* dialog = openDialog(relaunched);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(lineEdit(*dialog, "&Prefix:")->text(), QStringLiteral("VT-"));
        // Switched off, boards get no numbers, and the fields are there the next time.
        tick(dialog->findChild<QCheckBox*>());
        QVERIFY(!lineEdit(*dialog, "&Address:")->isEnabled());
        QTest::mouseClick(okButton(*dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!relaunched.window().findChild<SerialNumbersDialog*>(), waitMs);
        QVERIFY(!relaunched.window().contentView().station().serialNumbers());
        QTRY_COMPARE_WITH_TIMEOUT(relaunched.state().serialNumbersLeft(), QString(), waitMs);
        dialog = openDialog(relaunched);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QCheckBox*>()->isChecked());
        // The expected fields are built from the scheme alone, so the dialog must show the
        // scheme's own spelling of each value, whatever way it was typed.
        QCOMPARE(dialog->fieldsShown(), SerialSchemeFields::of(expected));

        // A number file chosen with Browse... in the record folder is named as the folder's.
        const QString recordFolder = relaunched.window().contentView().station().options().recordFolder;
        // The folder may not exist yet; mkpath also succeeds when it does.
        QVERIFY(QDir().mkpath(recordFolder));
        QFile numbers(recordFolder + QStringLiteral("/serials.txt"));
        QVERIFY(numbers.open(QIODevice::WriteOnly));
        numbers.write("1\n2\n");
        numbers.close();
        tick(dialog->findChild<QCheckBox*>());
        for (QRadioButton* pool : dialog->findChildren<QRadioButton*>()) {
            if (pool->text() == u"Numbers from a file")
                pool->click();
        }
        QLineEdit* numberFile = lineEdit(*dialog, "Number file");
        // The two sources of numbers exclude each other: choosing the file enables its field and
        // disables the bounds of the range.
        QVERIFY(numberFile->isEnabled() && !lineEdit(*dialog, "First number")->isEnabled());
        for (QPushButton* browse : dialog->findChildren<QPushButton*>()) {
            if (browse->text() == u"Browse...")
                QTest::mouseClick(browse, Qt::LeftButton);
        }
        QFileDialog* chooser = nullptr;
        // The assignment is part of the condition and runs again at each poll, so the pointer is
        // set as soon as the file dialog exists, and the visibility is asked only after that.
        QTRY_VERIFY_WITH_TIMEOUT((chooser = dialog->findChild<QFileDialog*>()) && chooser->isVisible(),
                                 waitMs);
        QVERIFY(dialog->isVisible());
        // In QFileDialog accept() is protected, so the call below goes through QDialog, where it
        // is public. It is virtual, so the file dialog's own version still runs.
        chooser->selectFile(numbers.fileName());
        // As its Open button does.
        static_cast<QDialog*>(chooser)->accept();
        // The full path lies directly in the record folder, so the folder is left off and the bare
        // file name remains.
        QCOMPARE(numberFile->text(), QStringLiteral("serials.txt"));
        dialog->reject();
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(StationMenusTest)
#include "tst_StationMenus.moc"
