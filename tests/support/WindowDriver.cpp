/*
 * Opens the main window for a test and works it as an operator would, with key presses, clicks and
 * context menus, then reads back what it shows. Missing dependencies are filled in before the
 * window is made, so it starts without real dialogs or the machine's own files. Widgets are looked
 * up afresh by their text or accessible name on each call, and a lookup that finds nothing gives
 * null or an empty result. Actions such as tickBoard(), choose() and trigger() end the program
 * with qFatal() instead, since the test could not go on meaningfully.
 */
#include "WindowDriver.h"

#include "core/Translations.h"
#include "ui/ElidedLabel.h"
#include "ui/TranscriptView.h"
#include "ui/UploadJobTable.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

// withDefaults() names files in m_scratch while m_window is being initialised, so m_scratch must
// be declared before m_window.
WindowDriver::WindowDriver(ContentView::Dependencies dependencies)
    : m_scratch(scratchTemplate())
    , m_window(withDefaults(std::move(dependencies)))
{
    // The size of a first launch, at which the window must read well.
    m_window.resize(MainWindow::defaultSize());
}

QString WindowDriver::scratchTemplate()
{
    // QTemporaryDir makes only the last folder of its template, so the parent has to exist first.
    // It replaces the X's with random characters, which keeps windows apart.
    QDir().mkpath(QStringLiteral(VANTREL_DRIVER_SCRATCH_DIR));
    return QStringLiteral(VANTREL_DRIVER_SCRATCH_DIR "/window-XXXXXX");
}

// Fills in only what the caller left empty, so a test's own answers win. The default dialogs
// return an empty optional, so none of them waits for a person.
ContentView::Dependencies WindowDriver::withDefaults(ContentView::Dependencies dependencies)
{
    // The window reads its counts as the application shows them, from its first text on, as the
    // application installs them before it makes its window.
    Translations::install(*QCoreApplication::instance());
    if (dependencies.uploadRecordFolder.isEmpty())
        dependencies.uploadRecordFolder = m_scratch.filePath(QStringLiteral("data"));
    if (!dependencies.urlOpener) {
        // Records the address and reports success instead of opening a browser. It holds a pointer
        // to this driver, so the driver must live as long as the opener may be called.
        dependencies.urlOpener = [this](const QUrl& url) {
            m_openedUrls.append(url);
            return true;
        };
    }
    if (dependencies.settingsFile.isEmpty())
        dependencies.settingsFile = m_scratch.filePath(QStringLiteral("settings.ini"));
    if (!dependencies.saveFileChooser)
        dependencies.saveFileChooser = [](const SaveFileQuestion&) { return std::optional<QString>(); };
    // Slots come from a tree a test lays out, never from the machine's own.
    if (dependencies.sysRoot.isEmpty())
        dependencies.sysRoot = m_scratch.filePath(QStringLiteral("sys"));
    if (!dependencies.slotNameAsker)
        dependencies.slotNameAsker = [](const SlotNaming&) { return std::optional<QString>(); };
    if (!dependencies.jobFileOpener)
        dependencies.jobFileOpener = [](const QString&) { return std::optional<QString>(); };
    if (!dependencies.newJobAsker)
        dependencies.newJobAsker = [](const QString&) { return std::optional<NewJobAnswer>(); };
    return dependencies;
}

void WindowDriver::show()
{
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window))
        qFatal("window not exposed");
}

// Matches the whole text. isVisibleTo() asks whether a label would show if the window did, so this
// also works before show(), and a label hidden by a parent does not count.
bool WindowDriver::showsText(const QString& text)
{
    for (QLabel* label : m_window.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&m_window))
            return true;
    }
    for (ElidedLabel* label : m_window.findChildren<ElidedLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&m_window))
            return true;
    }
    return false;
}

QPushButton* WindowDriver::button(const QString& text)
{
    for (QPushButton* button : m_window.findChildren<QPushButton*>()) {
        // An alert's buttons are descendants of the window too, so they are passed over here and
        // pressed through answer(). The text is compared as set, including an ampersand that marks
        // a shortcut letter.
        if (button->text() == text && button->isVisibleTo(&m_window) &&
            !qobject_cast<QMessageBox*>(button->window()))
            return button;
    }
    return nullptr;
}

QCheckBox* WindowDriver::checkBox(const QString& text)
{
    for (QCheckBox* box : m_window.findChildren<QCheckBox*>()) {
        if (box->text() == text && box->isVisibleTo(&m_window))
            return box;
    }
    return nullptr;
}

QComboBox* WindowDriver::picker(const QString& name)
{
    for (QComboBox* picker : m_window.findChildren<QComboBox*>()) {
        if (picker->accessibleName() == name && picker->isVisibleTo(&m_window))
            return picker;
    }
    return nullptr;
}

namespace {
// Takes the window as an argument so that readTranscript() can use it for a window other than this
// driver's.
TranscriptView* visibleTranscript(QWidget& window, const QString& name)
{
    for (TranscriptView* view : window.findChildren<TranscriptView*>()) {
        if (view->accessibleName() == name && view->isVisibleTo(&window))
            return view;
    }
    return nullptr;
}
} // namespace

TranscriptView* WindowDriver::transcript(const QString& name)
{
    return visibleTranscript(m_window, name);
}

// Reads the text through the accessibility interface, the way a screen reader gets it. Each step
// may yield null, so an empty result can mean no such view, no text interface or an empty
// transcript.
QString WindowDriver::readTranscript(QWidget& window, const QString& name)
{
    TranscriptView* view = visibleTranscript(window, name);
    QAccessibleInterface* accessible = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

QMessageBox* WindowDriver::alert(const QString& title)
{
    for (QMessageBox* box : m_window.findChildren<QMessageBox*>()) {
        // A closed box can remain among the window's children until it is deleted, so only one on
        // screen counts.
        if (box->windowTitle() == title && box->isVisible())
            return box;
    }
    return nullptr;
}

void WindowDriver::answer(const QString& title, const QString& button)
{
    QMessageBox* box = alert(title);
    if (!box)
        qFatal("no alert %s", qPrintable(title));
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == button) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            // Returns at once because the click may close the box, after which its buttons should
            // not be touched.
            return;
        }
    }
    qFatal("no button %s in %s", qPrintable(button), qPrintable(title));
}

QStringList WindowDriver::rows(QComboBox* picker)
{
    QStringList rows;
    // A null picker gives no rows, so the result of picker() can be passed in unchecked.
    for (int row = 0; picker && row < picker->count(); ++row)
        rows << picker->itemText(row);
    return rows;
}

QListView* WindowDriver::boardList()
{
    for (QListView* list : m_window.findChildren<QListView*>()) {
        // The type alone would not do, since combo boxes can hold list views of their own; the
        // accessible name, colon included, picks out the board list.
        if (list->accessibleName() == QStringLiteral("Boards:") && list->isVisibleTo(&m_window))
            return list;
    }
    return nullptr;
}

// Asks the station, not the list on screen, so a test can compare the two. No tick and several
// ticks both give nothing.
std::optional<ArduinoBoard> WindowDriver::soleTickedBoard()
{
    const Station& station = m_window.contentView().station();
    QList<ArduinoBoard> ticked;
    for (const ArduinoBoard& board : station.boards()) {
        if (station.tickedBoardIds().contains(board.id))
            ticked.append(board);
    }
    return ticked.size() == 1 ? std::optional<ArduinoBoard>(ticked.first()) : std::nullopt;
}

QStringList WindowDriver::boardRows()
{
    QStringList shown;
    QListView* list = boardList();
    for (int row = 0; list && row < list->model()->rowCount(); ++row)
        shown << list->model()->index(row, 0).data().toString();
    return shown;
}

QStringList WindowDriver::chosenBoardRows()
{
    QStringList chosen;
    QListView* list = boardList();
    for (int row = 0; list && row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // The tick is read from the model's check state; selection and focus play no part.
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            chosen << index.data().toString();
    }
    return chosen;
}

QModelIndex WindowDriver::boardRow(const QString& row)
{
    QListView* list = boardList();
    if (!list)
        return {};
    // Searches from the first row and stops at one hit, so of two rows with the same text the
    // upper one is returned. The text must match in full.
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, row, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void WindowDriver::tickBoard(const QString& row)
{
    const QModelIndex index = boardRow(row);
    if (!index.isValid())
        qFatal("no board row %s", qPrintable(row));
    QListView* list = boardList();
    list->setFocus();
    list->setCurrentIndex(index);
    // Space toggles the current row, so calling this on a ticked row clears it, which
    // chooseBoard() relies on. The row must be made current first, because the key acts on
    // whichever row is.
    QTest::keyClick(list->viewport(), Qt::Key_Space);
}

// Leaves `row` as the only ticked one. With A and B ticked, choosing B clears A and keeps B;
// choosing C clears both and then ticks C.
void WindowDriver::chooseBoard(const QString& row)
{
    for (const QString& other : chosenBoardRows()) {
        if (other != row)
            tickBoard(other);
    }
    // Checked first because tickBoard() would clear a row that is already ticked.
    if (!chosenBoardRows().contains(row))
        tickBoard(row);
}

void WindowDriver::choose(QComboBox* picker, const QString& row)
{
    const int target = picker->findText(row, Qt::MatchExactly);
    if (target < 0)
        qFatal("no row %s", qPrintable(row));
    picker->setFocus();
    // Going from row 0 to row 2 takes two Down presses, and the rows between become current on the
    // way, with the signals that brings. The target must be an enabled row, since the arrow keys
    // skip disabled ones and the loop ends only on the target.
    while (picker->currentIndex() != target)
        QTest::keyClick(picker, picker->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

namespace {

// Sends the context menu event a right click (or the menu key) makes, and returns the menu it popped up.
QMenu* popUpMenu(QAbstractItemView& view, const QModelIndex& index, bool fromKeyboard)
{
    if (!index.isValid())
        return nullptr;
    view.setFocus();
    view.setCurrentIndex(index);
    const QPoint at = view.visualRect(index).center();
    // A mouse event reports the row's centre, but a keyboard event reports the fixed point (4, 4),
    // whichever row is meant. A handler that looked up the row by position would therefore be
    // caught out; for the keyboard it has to use the current row set above.
    QContextMenuEvent event(fromKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse,
                            fromKeyboard ? QPoint(4, 4) : at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &event);
    // sendEvent() returns only after the handler has, so the view must show its menu without
    // waiting for it to close. If no popup opened, the result is null.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

QMenu* WindowDriver::openBoardMenu(const QString& row, bool fromKeyboard)
{
    const QModelIndex index = boardRow(row);
    // A valid index proves that the list was found, so boardList() can be dereferenced here.
    return index.isValid() ? popUpMenu(*boardList(), index, fromKeyboard) : nullptr;
}

QMenu* WindowDriver::openUploadRowMenu(const QString& port, bool fromKeyboard)
{
    UploadJobTable* table = visible<UploadJobTable>();
    if (!table)
        return nullptr;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        // The row is known by its port cell, and the menu is opened on that cell.
        const QModelIndex index = table->model()->index(row, UploadJobTable::PortColumn);
        if (index.data().toString() == port)
            return popUpMenu(*table, index, fromKeyboard);
    }
    return nullptr;
}

// Walks down from the menu bar one title at a time, so "A/B" finds menu A and then its submenu B.
// Titles are compared without the ampersands that mark shortcut letters. The menu is returned
// without being put on screen.
QMenu* WindowDriver::menu(const QString& path)
{
    const QStringList titles = path.split(u'/');
    QList<QAction*> actions = m_window.menuBar()->actions();
    QMenu* found = nullptr;
    for (const QString& title : titles) {
        found = nullptr;
        for (QAction* action : actions) {
            if (action->menu() && action->text().remove(u'&') == title)
                found = action->menu();
        }
        if (!found)
            return nullptr;
        // A menu may fill itself when it is about to open, so the signal is sent by hand, and the
        // entries are read only afterwards; the other way round, the next title could be sought
        // among old entries.
        Q_EMIT found->aboutToShow();
        actions = found->actions();
    }
    return found;
}

// A disabled entry is written in square brackets, as "[Save]", so one comparison checks both the
// wording and the state. Separators are left out, and ampersands stay in.
QStringList WindowDriver::entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            texts << (action->isEnabled() ? action->text() : u'[' + action->text() + u']');
    }
    return texts;
}

void WindowDriver::trigger(QMenu& menu, const QString& entry)
{
    for (QAction* action : menu.actions()) {
        // The entry's text is compared with its ampersands, unlike the titles in menu().
        if (action->text() == entry) {
            action->trigger();
            return;
        }
    }
    qFatal("no menu entry %s", qPrintable(entry));
}

QString WindowDriver::saveScreenshot(const QString& name)
{
    QDir().mkpath(QStringLiteral(VANTREL_SCREENSHOT_DIR));
    // Alerts are windows of their own, so grabbing the main window leaves them out; the loop below
    // paints the visible ones on top.
    QImage image = m_window.grab().toImage();
    QPainter painter(&image);
    for (QMessageBox* box : m_window.findChildren<QMessageBox*>()) {
        if (!box->isVisible())
            continue;
        // A window-modal alert drawn as a sheet at the top of the window, with a title bar,
        // which the offscreen platform does not draw itself.
        const QImage alert = box->grab().toImage();
        const int titleHeight = box->fontMetrics().height() + 10;
        // Centred across the image, 60 pixels from its top. With an image 1000 wide, an alert of
        // 400 by 150 and a title bar of 26, the frame starts at (300, 60) and measures 400 by 176,
        // and the alert itself is drawn from (300, 86).
        const QRect frame((image.width() - alert.width()) / 2, 60, alert.width(),
                          alert.height() + titleHeight);
        // One pixel larger on each side, so what remains after the title bar and alert cover it is
        // a thin, half-transparent outline.
        painter.fillRect(frame.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 90));
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), titleHeight)), QColor(0xdd, 0xdd, 0xdd));
        painter.setPen(Qt::black);
        painter.drawText(QRect(frame.topLeft(), QSize(frame.width(), titleHeight)), Qt::AlignCenter,
                         box->windowTitle());
        painter.drawImage(frame.topLeft() + QPoint(0, titleHeight), alert);
    }
    painter.end();
    const QString path = QStringLiteral(VANTREL_SCREENSHOT_DIR "/%1.png").arg(name);
    image.save(path);
    return path;
}
