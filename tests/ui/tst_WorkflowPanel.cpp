/*
 * Drives a WorkflowPanel from both sides and checks that its widgets, the window state and the
 * board model stay in step. Each test that needs a panel builds its own Fixture, which holds the
 * state and the model, shows the panel and finds child widgets by text, accessible name or type.
 * Tests change the state or the model and read the widgets at once, or work the widgets and read
 * the state, the ticks or a signal spy. Two tests take their rows from a companion _data slot, and
 * the translations are installed once before all of them, since the texts are compared literally.
 */
#include "core/ArduinoBoard.h"
#include "core/Translations.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/WindowState.h"
#include "ui/WorkflowPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Reads the colour really painted, near the left edge and halfway down, where neither the corners
// nor a centred label are in the way.
QColor fillOf(QWidget& button)
{
    const QImage image = button.grab().toImage();
    // The height comes from the image and not from the widget, because a grab is larger than the
    // widget on a high-density screen.
    return image.pixelColor(4, image.height() / 2);
}

// Reads the rows through the view's own model, so the result is what the list offers, in its
// order, whether or not a row is scrolled into sight.
QStringList rowsOf(const QListView& list)
{
    QStringList rows;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        rows << list.model()->index(row, 0).data().toString();
    return rows;
}

// A row without any check state reads as 0, which is Qt::Unchecked, so it counts as unticked; so
// does a partially checked one.
QStringList tickedRowsOf(const QListView& list)
{
    QStringList rows;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            rows << index.data().toString();
    }
    return rows;
}

// Ticks or unticks a row of the list as the view does when the operator clicks its box.
void setTicked(QListView& list, int row, bool ticked)
{
    // Writing through the model makes it announce the change, which is how the panel and
    // Fixture::tickedIds() both come to see the new tick.
    list.model()->setData(list.model()->index(row, 0), ticked ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
}

// The picker's leading entry, such as "Select a .hex file", is a row like the others and is part
// of the result.
QStringList rowsOf(const QComboBox& picker)
{
    QStringList rows;
    for (int row = 0; row < picker.count(); ++row)
        rows << picker.itemText(row);
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner once per row of that
// table. No panel is shared between tests, so their order does not matter.
class WorkflowPanelTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        WindowState state;
        // The boards as the station's list gives them: one checkable row each, its id beside it.
        QStandardItemModel boards;
        // Has to stay below the state and the model: members are built in this order and destroyed
        // in reverse, so the panel finds both ready and is gone before they are.
        WorkflowPanel panel{state, boards};

        Fixture()
        {
            // The fixed width matters to the elision test, whose path must not fit beside the
            // Browse button.
            panel.resize(560, 400);
            panel.show();
            // Geometry and painted colours are checked later, so the window must be up first. A
            // QVERIFY here would merely leave the constructor and let the test run on; qFatal ends
            // the program.
            if (!QTest::qWaitForWindowExposed(&panel))
                qFatal("panel not exposed");
        }

        // Finds a button by its exact text, hidden ones included, so callers can ask whether it is
        // shown. A missing button ends the run, as there is nothing to return a reference to.
        QPushButton& button(const QString& text)
        {
            for (QPushButton* candidate : panel.findChildren<QPushButton*>()) {
                if (candidate->text() == text)
                    return *candidate;
            }
            qFatal("no button %s", qPrintable(text));
        }
        // The shown button of that accessible name, or null.
        QPushButton* visibleButton(const QString& name)
        {
            // Goes by accessible name because it tells the Cancel buttons for upload, core
            // installation and detection apart.
            for (QPushButton* candidate : panel.findChildren<QPushButton*>()) {
                if (candidate->accessibleName() == name && candidate->isVisibleTo(&panel))
                    return candidate;
            }
            return nullptr;
        }
        // Takes the first FilledButton below the panel, so a second one added there could be
        // returned in its place.
        FilledButton& uploadButton() { return *panel.findChild<FilledButton*>(); }
        QPushButton& detectButton()
        {
            // The text changes while a detection runs, so either wording identifies the button.
            for (QPushButton* candidate : panel.findChildren<QPushButton*>()) {
                if (candidate->text() == QStringLiteral("Detect Boards") ||
                    candidate->text() == "Detecting...")
                    return *candidate;
            }
            qFatal("no detect button");
        }
        // Matches the accessible name, which stays the same whatever entry is current; hidden
        // pickers are found too.
        QComboBox& picker(const QString& label)
        {
            for (QComboBox* candidate : panel.findChildren<QComboBox*>()) {
                if (candidate->accessibleName() == label)
                    return *candidate;
            }
            qFatal("no picker %s", qPrintable(label));
        }
        QListView& boardList()
        {
            // The name check is needed because a combo box can own a QListView for its popup, and
            // findChildren goes down into it.
            for (QListView* candidate : panel.findChildren<QListView*>()) {
                if (candidate->accessibleName() == QStringLiteral("Boards:"))
                    return *candidate;
            }
            qFatal("no board list");
        }
        // Lists these boards, the ticked ones ticked.
        void setBoards(const QList<ArduinoBoard>& listed, const QList<ArduinoBoard>& ticked = {})
        {
            // Starts from an empty model, so a second call replaces the boards and their ticks
            // instead of adding to them.
            boards.clear();
            for (const ArduinoBoard& board : listed) {
                // Port "/dev/cu.usbmodem9" and name "Mega" give the row text "/dev/cu.usbmodem9 -
                // Mega".
                auto* row = new QStandardItem(QStringLiteral("%1 - %2").arg(board.port, board.name));
                // The id is what identifies the row: tickedIds() reads it back, and the menu
                // request is expected to carry it.
                row->setData(board.id, Qt::UserRole);
                row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                // Relies on ArduinoBoard's comparison telling apart two boards with the same port
                // and name; otherwise ticking one of a pair would tick both.
                row->setCheckState(ticked.contains(board) ? Qt::Checked : Qt::Unchecked);
                // The row is appended when its text, id and tick are complete, so listeners don't
                // see it half filled. The model owns it from here on.
                boards.appendRow(row);
            }
        }
        // Reads the model directly and not through the view. The ids come in row order, not in the
        // order of ticking: row 1 ticked before row 0 still gives row 0's id first.
        QList<QUuid> tickedIds() const
        {
            QList<QUuid> ids;
            for (int row = 0; row < boards.rowCount(); ++row) {
                if (boards.item(row)->checkState() == Qt::Checked)
                    ids << boards.item(row)->data(Qt::UserRole).toUuid();
            }
            return ids;
        }
        QCheckBox& selectAll()
        {
            for (QCheckBox* candidate : panel.findChildren<QCheckBox*>()) {
                if (candidate->text() == QStringLiteral("Select all"))
                    return *candidate;
            }
            qFatal("no Select all");
        }
        // The first ElidedLabel below the panel is taken for the folder text, whatever it
        // currently says.
        ElidedLabel& folderText() { return *panel.findChild<ElidedLabel*>(); }
        QLineEdit& fileFilter()
        {
            for (QLineEdit* candidate : panel.findChildren<QLineEdit*>()) {
                if (candidate->accessibleName() == QStringLiteral("Filter firmware files"))
                    return *candidate;
            }
            qFatal("no filter field");
        }
        // Null means either that no label has exactly this text or that the ones that do are
        // hidden, so a negated check accepts both.
        QLabel* visibleLabel(const QString& text)
        {
            for (QLabel* label : panel.findChildren<QLabel*>()) {
                if (label->text() == text && label->isVisibleTo(&panel))
                    return label;
            }
            return nullptr;
        }
        // False if the widget, or a parent between it and the panel, is hidden. The panel's own
        // visibility plays no part.
        bool shows(QWidget& widget) { return widget.isVisibleTo(&panel); }
    };

    // Separate calls to make give boards that do not compare equal, even for the same port and
    // name, so a test must keep one result and take the ids from it.
    static QList<ArduinoBoard> twoBoards()
    {
        return {ArduinoBoard::make("/dev/cu.usbmodem1101", "Arduino Mega 2560"),
                ArduinoBoard::make("/dev/cu.usbserial-10", "USB Serial")};
    }

private Q_SLOTS:
    // Runs once before the other slots; if it fails, Qt Test runs none of them. The application
    // object already exists, created by QTEST_MAIN.
    void initTestCase() { QVERIFY(Translations::install(*QCoreApplication::instance())); }

    void beforeAnyChoiceOnlyTheFixedControlsShow()
    {
        Fixture f;
        const QStringList titles = [&] {
            QStringList found;
            for (QGroupBox* box : f.panel.findChildren<QGroupBox*>())
                found << box->title();
            return found;
        }();
        // Compares number and order as well, so a third group box or swapped steps would fail
        // here.
        QCOMPARE(titles, QStringList({"1. Select Firmware Location", "2. Detect Arduino Board"}));
        QCOMPARE(f.folderText().text(), QStringLiteral("No directory selected"));
        // The placeholder is told from a real path by a fainter text colour; with a folder set,
        // the alpha is expected to be exactly 1.0.
        QVERIFY(f.folderText().palette().color(QPalette::WindowText).alphaF() < 0.7);
        QVERIFY(f.shows(f.button("Browse...")));
        QVERIFY(f.button("Browse...").isEnabled());
        // The lookup itself demands that the picker exists; it is merely hidden until there are
        // files to offer.
        QVERIFY(!f.shows(f.picker("Firmware file:")));
        QVERIFY(!f.shows(f.boardList()));
        QVERIFY(!f.visibleLabel("Firmware file:"));
        // No folder chosen and no board looked for yet: neither list is said to be empty.
        QVERIFY(!f.visibleLabel("No .hex files in this folder"));
        QVERIFY(!f.visibleLabel("No USB serial board found. Plug one in, or press Detect Boards."));
        QVERIFY(f.detectButton().isEnabled());
        QCOMPARE(f.detectButton().text(), QStringLiteral("Detect Boards"));
        QCOMPARE(f.uploadButton().text(), QStringLiteral("3. Upload Firmware"));
        QVERIFY(!f.uploadButton().isEnabled());
        // Checks the painted colour too, because a button can be disabled and still look ready to
        // press.
        QCOMPARE(fillOf(f.uploadButton()), FilledButton::disabledFill());
    }

    void folderTextShowsThePathPlainlyInThePrimaryColour()
    {
        Fixture f;
        // Angle brackets are legal in a directory name. A label that guesses its format would take
        // this for markup and show the name in bold without its tags.
        f.state.setHexDirectory(QStringLiteral("/work/<b>firmware</b>"));
        QCOMPARE(f.folderText().text(), QStringLiteral("/work/<b>firmware</b>"));
        // Besides the text that was set, the text after elision must keep the tags; this path is
        // short enough to be shown whole.
        QCOMPARE(f.folderText().displayedText(), QStringLiteral("/work/<b>firmware</b>"));
        QCOMPARE(f.folderText().palette().color(QPalette::WindowText).alphaF(), 1.0);
        // A folder without images shows no file picker, and says why.
        QVERIFY(!f.shows(f.picker("Firmware file:")));
        QVERIFY(f.visibleLabel("No .hex files in this folder"));
        // One file is enough to swap the message for the picker, with the folder unchanged.
        f.state.setHexFiles({QStringLiteral("/work/<b>firmware</b>/a.hex")});
        QVERIFY(f.shows(f.picker("Firmware file:")));
        QVERIFY(!f.visibleLabel("No .hex files in this folder"));
    }

    void longPathIsElidedInTheMiddleAndBrowseStaysVisible()
    {
        Fixture f;
        // Comes to 117 characters (16 + 40 + 6 + 40 + 15), far more than fits in the 560 pixel
        // wide panel beside a button.
        const QString path = QStringLiteral("/Users/operator/") + QString(40, u'x') +
                             QStringLiteral("/deep/") + QString(40, u'y') + QStringLiteral("/firmware-final");
        f.state.setHexDirectory(path);
        // Lets pending layout requests run, so that the elided text and the positions read below
        // are the settled ones.
        QApplication::processEvents();
        const QString shown = f.folderText().displayedText();
        // The ellipsis shows that something was cut; the two checks after it show that both ends
        // survived, so the cut lies in the middle.
        QVERIFY2(shown.contains(u'…'), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("/Users/")));
        QVERIFY(shown.endsWith(QStringLiteral("firmware-final")));
        // Exactly one line of text high: the label must elide, not wrap.
        QCOMPARE(f.folderText().height(), f.folderText().fontMetrics().height());
        QPushButton& browse = f.button("Browse...");
        QVERIFY(browse.geometry().right() <= browse.parentWidget()->contentsRect().right());
        // A widget's geometry is relative to its parent, so this comparison holds while the label
        // and the button share one.
        QVERIFY(f.folderText().geometry().right() < browse.geometry().left());
    }

    void filePickerListsFileNamesAndStaysInStepWithTheState()
    {
        Fixture f;
        // The first name would change if read as rich text, and its ampersand could be taken for a
        // shortcut mark. The second tag has no slash, since the file name would then begin after
        // it.
        const QStringList files{"/fw/<b>x<b>&amp;.hex", "/fw/blink.hex"};
        f.state.setHexDirectory(QStringLiteral("/fw"));
        f.state.setHexFiles(files);
        // The reference is used across all later list changes, so the panel has to refill this
        // combo box and not replace it.
        QComboBox& picker = f.picker("Firmware file:");
        QVERIFY(f.shows(picker));
        QVERIFY(f.visibleLabel("Firmware file:"));
        // The leading entry takes row 0, so file i of the state is at row i + 1: blink.hex, at
        // index 1, is at row 2.
        QCOMPARE(rowsOf(picker), QStringList({"Select a .hex file", "<b>x<b>&amp;.hex", "blink.hex"}));
        QCOMPARE(picker.currentText(), QStringLiteral("Select a .hex file"));

        // Operator picks a row: the state follows.
        picker.setCurrentIndex(2);
        // The picker shows bare file names, but the state holds the full path.
        QCOMPARE(f.state.selectedHexFile(), std::optional<QString>("/fw/blink.hex"));
        // The state changes: the picker follows.
        f.state.setSelectedHexFile(files.first());
        QCOMPARE(picker.currentText(), QStringLiteral("<b>x<b>&amp;.hex"));
        // "Select a .hex file" stands for no file.
        picker.setCurrentIndex(0);
        QCOMPARE(f.state.selectedHexFile(), std::nullopt);
        // A list with its only file already chosen shows that file.
        f.state.setHexFiles({"/other/only.hex"});
        f.state.setSelectedHexFile(QStringLiteral("/other/only.hex"));
        QCOMPARE(picker.currentText(), QStringLiteral("only.hex"));
        // The leading entry plus the one file; nothing of the previous folder remains.
        QCOMPARE(picker.count(), 2);
    }

    void moreThanTwentyImagesOfferAFilter()
    {
        Fixture f;
        QStringList twenty;
        // Seventeen numbered names and the three below make exactly 20, the largest list that goes
        // without a filter.
        for (int i = 1; i <= 17; ++i)
            twenty << QStringLiteral("/fw/fw-%1.hex").arg(i);
        twenty << "/fw/Blink.hex"
               << "/fw/blink-debug.hex"
               << "/fw/servo.hex";
        f.state.setHexDirectory(QStringLiteral("/fw"));
        f.state.setHexFiles(twenty);
        QComboBox& picker = f.picker("Firmware file:");
        QLineEdit& filter = f.fileFilter();
        QVERIFY(!f.shows(filter));
        // 20 files plus the leading entry.
        QCOMPARE(picker.count(), 21);

        // The 21st file crosses the limit and brings the filter up.
        const QStringList many = twenty + QStringList{"/fw/fw-18.hex"};
        f.state.setHexFiles(many);
        QVERIFY(f.shows(filter));
        QCOMPARE(filter.placeholderText(), QStringLiteral("Filter by name"));
        QVERIFY(filter.isEnabled());
        QCOMPARE(picker.count(), 22);

        // Reads the rows straight after typing, with no event loop in between, so the picker must
        // be refilled within the text change itself.
        const auto narrowed = [&](const QString& text) {
            filter.setText(text);
            return rowsOf(picker);
        };
        QCOMPARE(narrowed("BLINK"), QStringList({"Select a .hex file", "Blink.hex", "blink-debug.hex"}));
        // Blink.hex drops out because it lacks "debug": each word has to occur, in whatever order.
        QCOMPARE(narrowed("debug blink"), QStringList({"Select a .hex file", "blink-debug.hex"}));
        // Words match anywhere in the name, so "fw-1" finds fw-1 and fw-10 to fw-18, ten files,
        // but not fw-2 to fw-9.
        QCOMPARE(narrowed("fw-1"),
                 QStringList({"Select a .hex file", "fw-1.hex", "fw-10.hex", "fw-11.hex", "fw-12.hex",
                              "fw-13.hex", "fw-14.hex", "fw-15.hex", "fw-16.hex", "fw-17.hex", "fw-18.hex"}));
        // With no match the message takes the place of the leading entry, leaving one row and no
        // files.
        QCOMPARE(narrowed("nothing like it"), QStringList({"No file name matches the filter"}));
        QCOMPARE(picker.count(), 1);

        // Picked from the narrowed list; the chosen image stays in it whatever is typed next.
        QCOMPARE(narrowed("servo"), QStringList({"Select a .hex file", "servo.hex"}));
        picker.setCurrentIndex(1);
        QCOMPARE(f.state.selectedHexFile(), std::optional<QString>("/fw/servo.hex"));
        // "servo.hex" does not contain "blink-" and is kept because it is chosen; Blink.hex is
        // left out, as a dot follows the word there.
        QCOMPARE(narrowed("blink-"), QStringList({"Select a .hex file", "blink-debug.hex", "servo.hex"}));
        QCOMPARE(picker.currentText(), QStringLiteral("servo.hex"));
        // Chosen from elsewhere (a remembered image), it is shown although the filter leaves it out.
        f.state.setSelectedHexFile(QStringLiteral("/fw/fw-3.hex"));
        QCOMPARE(picker.currentText(), QStringLiteral("fw-3.hex"));
        // The filter is still "blink-". fw-3.hex now stays as the chosen file and servo.hex, no
        // longer chosen, is gone. Rows keep the order of the state's list, so fw-3.hex comes
        // before blink-debug.hex.
        QCOMPARE(rowsOf(picker), QStringList({"Select a .hex file", "fw-3.hex", "blink-debug.hex"}));
        // An emptied filter brings back all 21 files in their original order, upper and lower case
        // names unsorted.
        QCOMPARE(
            narrowed(""), QStringList{"Select a .hex file"} + [&] {
                QStringList names;
                for (const QString& path : many)
                    names << QFileInfo(path).fileName();
                return names;
            }());

        // Not while the firmware cannot be changed.
        f.state.setIsUploading(true);
        QVERIFY(!filter.isEnabled());
        f.state.setIsUploading(false);

        // Another folder starts unfiltered; twenty images or fewer need no filter.
        filter.setText(QStringLiteral("blink"));
        f.state.setHexDirectory(QStringLiteral("/other"));
        // The change of folder alone must clear the text, before any new files arrive.
        QVERIFY(filter.text().isEmpty());
        filter.setText(QStringLiteral("blink"));
        f.state.setHexFiles(twenty);
        QVERIFY(!f.shows(filter));
        // A hidden filter that kept its text would go on narrowing the list with nothing on screen
        // to explain it; the full count of 21 rows below confirms that it does not.
        QVERIFY(filter.text().isEmpty());
        QCOMPARE(picker.count(), 21);
    }

    void filterMatchesEveryWordWhateverTheCase_data()
    {
        // Names and types here must agree with the QFETCH calls of the test that uses the table.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        QTest::newRow("nothing typed") << "fw-1.hex"
                                       << "" << true;
        // Blanks separate words and are not searched for, so three of them ask for nothing and
        // match like an empty filter.
        QTest::newRow("only blanks") << "fw-1.hex"
                                     << "   " << true;
        QTest::newRow("part of the name") << "board-rev2.hex"
                                          << "rev" << true;
        QTest::newRow("another case") << "Board-Rev2.HEX"
                                      << "board-rev2.hex" << true;
        // Two blanks between the words must not produce an empty word or a search for the blank
        // itself.
        QTest::newRow("every word, in any order") << "board-rev2-debug.hex"
                                                  << "debug  board" << true;
        QTest::newRow("one word missing") << "board-rev2.hex"
                                          << "board debug" << false;
        // Case is ignored outside ASCII too, É matching é; the second word has no case and matches
        // as it stands.
        QTest::newRow("letters beyond ASCII") << "ÉTAGE-中文.hex"
                                              << "étage 中" << true;
        QTest::newRow("not in the name") << "fw-1.hex"
                                         << "fw-2" << false;
    }

    void filterMatchesEveryWordWhateverTheCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        // The rule is a static function and can be checked without building a panel.
        QCOMPARE(WorkflowPanel::matchesFilter(name, filter), matches);
    }

    void detectedBoardsShowTheCountAndTheList()
    {
        Fixture f;
        const QList<ArduinoBoard> boards = twoBoards();
        f.setBoards(boards);
        QVERIFY(f.visibleLabel("2 boards found"));
        QListView& list = f.boardList();
        QVERIFY(f.shows(list));
        QCOMPARE(rowsOf(list), QStringList({"/dev/cu.usbmodem1101 - Arduino Mega 2560",
                                            "/dev/cu.usbserial-10 - USB Serial"}));
        QCOMPARE(tickedRowsOf(list), QStringList());

        // Ticking a row ticks its board, one or both.
        setTicked(list, 1, true);
        // The tick made in the view is read back from the model behind the panel, so both must be
        // working on the same rows.
        QCOMPARE(f.tickedIds(), QList<QUuid>{boards.at(1).id});
        setTicked(list, 0, true);
        QCOMPARE(f.tickedIds(), (QList<QUuid>{boards.at(0).id, boards.at(1).id}));
        setTicked(list, 0, false);
        setTicked(list, 1, false);
        QVERIFY(f.tickedIds().isEmpty());

        // One board, ticked by the detection: the singular, already ticked, nothing to select all of.
        const ArduinoBoard only = ArduinoBoard::make("/dev/cu.usbmodem9", "Mega");
        f.setBoards({only}, {only});
        QVERIFY(f.visibleLabel("1 board found"));
        QCOMPARE(tickedRowsOf(list), QStringList{"/dev/cu.usbmodem9 - Mega"});
        // With a single board its own box already does what "Select all" would do.
        QVERIFY(!f.shows(f.selectAll()));

        // The menu of a row is asked for with its board's id.
        const ArduinoBoard twin = ArduinoBoard::make("/dev/cu.usbmodem9", "Mega");
        f.setBoards({only, twin}, {twin});
        // Both rows have the same text, so this proves that one is ticked but not which; the id
        // checked below tells them apart.
        QCOMPARE(tickedRowsOf(list), QStringList{"/dev/cu.usbmodem9 - Mega"});
        QSignalSpy menu(&f.panel, &WorkflowPanel::boardMenuRequested);
        // The position must be in the viewport's coordinates, which visualRect gives. The centre
        // of row 1 has to be traced back to that row and so to the twin's id.
        Q_EMIT list.customContextMenuRequested(list.visualRect(list.model()->index(1, 0)).center());
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.first().first().toUuid(), twin.id);

        f.setBoards({});
        QVERIFY(!f.shows(list));
        // No boards means no count either, not a count of zero.
        QVERIFY(!f.visibleLabel("0 boards found"));
    }

    void selectAllTicksEveryBoardAndTheButtonCountsThem()
    {
        Fixture f;
        const QList<ArduinoBoard> boards{ArduinoBoard::make("/dev/ttyACM0", "Mega"),
                                         ArduinoBoard::make("/dev/ttyACM1", "Mega"),
                                         ArduinoBoard::make("/dev/ttyACM2", "Mega")};
        f.state.setHexFiles({"/fw/a.hex"});
        f.state.setSelectedHexFile(QStringLiteral("/fw/a.hex"));
        f.setBoards(boards);
        QCheckBox& all = f.selectAll();
        QVERIFY(f.shows(all));
        QCOMPARE(all.checkState(), Qt::Unchecked);

        // A three-state check box left to itself steps from unchecked to partially checked. The
        // clicks here must instead lead from unchecked or partial to checked, and from checked to
        // unchecked.
        QTest::mouseClick(&all, Qt::LeftButton);
        QCOMPARE(f.tickedIds().size(), 3);
        QCOMPARE(all.checkState(), Qt::Checked);
        // The button names a number from two boards up; with one ticked it keeps the plain step
        // title.
        QCOMPARE(f.uploadButton().text(), QStringLiteral("Upload to 3 boards"));
        QVERIFY(f.uploadButton().isEnabled());

        setTicked(f.boardList(), 0, false);
        // The box follows the rows as well as driving them: one of three unticked leaves it
        // partial.
        QCOMPARE(all.checkState(), Qt::PartiallyChecked);
        QCOMPARE(f.uploadButton().text(), QStringLiteral("Upload to 2 boards"));
        // Some ticked: "Select all" ticks them all; all ticked: none.
        QTest::mouseClick(&all, Qt::LeftButton);
        QCOMPARE(f.tickedIds().size(), 3);
        QTest::mouseClick(&all, Qt::LeftButton);
        // Without a ticked board the upload is off again, although the file is still chosen.
        QVERIFY(f.tickedIds().isEmpty());
        QCOMPARE(all.checkState(), Qt::Unchecked);
        QCOMPARE(f.uploadButton().text(), QStringLiteral("3. Upload Firmware"));
        QVERIFY(!f.uploadButton().isEnabled());

        // While several boards upload, the Cancel beside the button stands for all of them.
        QTest::mouseClick(&all, Qt::LeftButton);
        // The flag and the count are set separately: the flag changes the upload button's text,
        // the count decides how Cancel is worded.
        f.state.setIsUploading(true);
        f.state.setRunningUploadCount(3);
        QCOMPARE(f.uploadButton().text(), QStringLiteral("Uploading..."));
        QPushButton* cancel = f.visibleButton("Cancel all uploads");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel All"));
        // Two of the three have finished; with one left, Cancel speaks of a single upload again
        // while the flag stays set.
        f.state.setRunningUploadCount(1);
        QVERIFY(f.visibleButton("Cancel upload"));
    }

    void buttonsFollowTheFlags_data()
    {
        // The first five columns are what the test sets, the last five what the buttons must then
        // show. The spinner column is checked through the button's icon.
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("board");
        QTest::addColumn<bool>("detecting");
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<bool>("installingCore");
        QTest::addColumn<QString>("uploadText");
        QTest::addColumn<bool>("uploadEnabled");
        QTest::addColumn<bool>("uploadSpinner");
        QTest::addColumn<QString>("detectText");
        QTest::addColumn<bool>("detectEnabled");

        QTest::newRow("nothing chosen") << false << false << false << false << false << "3. Upload Firmware"
                                        << false << false << "Detect Boards" << true;
        QTest::newRow("file only") << true << false << false << false << false << "3. Upload Firmware"
                                   << false << false << "Detect Boards" << true;
        QTest::newRow("board only") << false << true << false << false << false << "3. Upload Firmware"
                                    << false << false << "Detect Boards" << true;
        QTest::newRow("file and board") << true << true << false << false << false << "3. Upload Firmware"
                                        << true << false << "Detect Boards" << true;
        // A running detection takes away the Detect button alone; file and board are already
        // known, so the upload stays available.
        QTest::newRow("detecting does not block upload")
            << true << true << true << false << false << "3. Upload Firmware" << true << false
            << "Detecting..." << false;
        QTest::newRow("uploading") << true << true << false << true << false << "Uploading..." << false
                                   << true << "Detect Boards" << false;
        QTest::newRow("installing core") << true << true << false << false << true << "Installing AVR Core..."
                                         << false << true << "Detect Boards" << false;
        // With both flags set, the text and the Cancel button are those of the installation.
        QTest::newRow("core install wins over upload")
            << true << true << false << true << true << "Installing AVR Core..." << false << true
            << "Detect Boards" << false;
    }

    void buttonsFollowTheFlags()
    {
        QFETCH(bool, file);
        QFETCH(bool, board);
        QFETCH(bool, detecting);
        QFETCH(bool, uploading);
        QFETCH(bool, installingCore);
        QFETCH(QString, uploadText);
        QFETCH(bool, uploadEnabled);
        QFETCH(bool, uploadSpinner);
        QFETCH(QString, detectText);
        QFETCH(bool, detectEnabled);

        Fixture f;
        const ArduinoBoard mega = ArduinoBoard::make("/dev/cu.usbmodem1", "Mega");
        // The file is listed in every row, so the picker is there to be checked; the "file" column
        // decides just whether it is chosen.
        f.state.setHexFiles({"/fw/a.hex"});
        if (file)
            f.state.setSelectedHexFile(QStringLiteral("/fw/a.hex"));
        // Likewise the board is always listed and the column decides its tick, so the board list
        // can be checked in every row.
        f.setBoards({mega}, board ? QList<ArduinoBoard>{mega} : QList<ArduinoBoard>{});
        f.state.setIsDetecting(detecting);
        f.state.setIsUploading(uploading);
        f.state.setIsInstallingCore(installingCore);

        FilledButton& upload = f.uploadButton();
        QCOMPARE(upload.text(), uploadText);
        QCOMPARE(upload.isEnabled(), uploadEnabled);
        QCOMPARE(fillOf(upload), uploadEnabled ? FilledButton::enabledFill() : FilledButton::disabledFill());
        QCOMPARE(!upload.icon().isNull(), uploadSpinner);
        // While the upload or the core installation runs, "Cancel" stands beside the button and
        // the two share the width; otherwise the button has it all.
        QPushButton* cancelUpload = f.visibleButton("Cancel upload");
        QPushButton* cancelCore = f.visibleButton("Cancel AVR core installation");
        // The installation takes precedence, so at most one of these two buttons is shown and the
        // line that picks "cancel" cannot hide a second one.
        QCOMPARE(cancelUpload != nullptr, uploading && !installingCore);
        QCOMPARE(cancelCore != nullptr, installingCore);
        QPushButton* cancel = cancelUpload ? cancelUpload : cancelCore;
        // Measured inside the parent's margins, since the buttons cannot reach beyond them.
        const int fullWidth = upload.parentWidget()->contentsRect().width();
        if (cancel)
            QCOMPARE(cancel->geometry().right(), upload.parentWidget()->contentsRect().right());
        else
            QCOMPARE(upload.width(), fullWidth);
        // Detection has a Cancel of its own, independent of the one beside the upload button.
        QCOMPARE(f.visibleButton("Cancel detection") != nullptr, detecting);
        QPushButton& detect = f.detectButton();
        QCOMPARE(detect.text(), detectText);
        QCOMPARE(detect.isEnabled(), detectEnabled);
        QCOMPARE(!detect.icon().isNull(), detecting);
        // The firmware cannot change under an upload or an installation, as the other steps cannot; the
        // board list stays usable (ticking a board starts nothing).
        const bool firmwareFree = !uploading && !installingCore;
        QCOMPARE(f.button("Browse...").isEnabled(), firmwareFree);
        QCOMPARE(f.picker("Firmware file:").isEnabled(), firmwareFree);
        QVERIFY(f.boardList().isEnabled());
    }

    void clicksAskForTheOperations()
    {
        Fixture f;
        const ArduinoBoard mega = ArduinoBoard::make("/dev/cu.usbmodem1", "Mega");
        f.state.setHexFiles({"/fw/a.hex"});
        f.state.setSelectedHexFile(QStringLiteral("/fw/a.hex"));
        f.setBoards({mega}, {mega});
        // A spy counts from its creation on, so all three must exist before the first click.
        QSignalSpy browse(&f.panel, &WorkflowPanel::browseRequested);
        QSignalSpy detect(&f.panel, &WorkflowPanel::detectRequested);
        QSignalSpy upload(&f.panel, &WorkflowPanel::uploadRequested);
        QTest::mouseClick(&f.button("Browse..."), Qt::LeftButton);
        QTest::mouseClick(&f.detectButton(), Qt::LeftButton);
        // Counts as a request because file and board are both chosen. The panel just emits its
        // signals here and the fixture starts nothing, so the flags are still unset after the
        // earlier clicks.
        QTest::mouseClick(&f.uploadButton(), Qt::LeftButton);
        QCOMPARE(browse.count(), 1);
        QCOMPARE(detect.count(), 1);
        QCOMPARE(upload.count(), 1);

        // A disabled upload button does nothing when clicked.
        f.state.setIsUploading(true);
        // The click is sent to the disabled button itself, and the count stays at the 1 from
        // before.
        QTest::mouseClick(&f.uploadButton(), Qt::LeftButton);
        QCOMPARE(upload.count(), 1);
    }

    void ctrlUUploadsWhenTheButtonWould()
    {
        Fixture f;
        const ArduinoBoard mega = ArduinoBoard::make("/dev/cu.usbmodem1", "Mega");
        QSignalSpy upload(&f.panel, &WorkflowPanel::uploadRequested);
        // Shortcuts work in the active window, so being shown is not enough; without the wait the
        // key could be lost and the first check would pass for the wrong reason.
        f.panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.panel));
        // Nothing chosen: the key does nothing, as the button would.
        QTest::keyClick(&f.panel, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(upload.count(), 0);
        f.state.setHexFiles({"/fw/a.hex"});
        f.state.setSelectedHexFile(QStringLiteral("/fw/a.hex"));
        f.setBoards({mega}, {mega});
        // The same key press now gets through, and exactly once, since file and board have been
        // chosen in between.
        QTest::keyClick(&f.panel, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(upload.count(), 1);
    }
};

// Creates the application object and runs the slots. The include after it is needed because the
// Q_OBJECT class is defined in a source file, so its generated code has to be compiled here.
QTEST_MAIN(WorkflowPanelTest)
#include "tst_WorkflowPanel.moc"
