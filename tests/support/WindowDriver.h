#pragma once

#include "app/MainWindow.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QListView;
class QMenu;
class QMessageBox;
class QPushButton;
class TranscriptView;

// Drives the real main window as a person would: finds what is on screen by its text, clicks,
// picks rows, and saves screenshots. What a test leaves out of the dependencies stays within the test:
// the upload record and the remembered station go to a temporary folder, never the user's; locations to
// open are noted instead of opened, and the save dialog and the job dialogs are cancelled.
class WindowDriver
{
public:
    explicit WindowDriver(ContentView::Dependencies dependencies = {});

    MainWindow& window() { return m_window; }
    WindowState& state() { return m_window.contentView().state(); }
    // The boards the station lists, in the list's order; and the one ticked, while exactly one is.
    QList<ArduinoBoard> listedBoards() { return m_window.contentView().station().boards(); }
    std::optional<ArduinoBoard> soleTickedBoard();

    void show();

    // Visible widgets only, searched by their shown text or accessible name; null when absent.
    bool showsText(const QString& text);
    QPushButton* button(const QString& text);
    QCheckBox* checkBox(const QString& text);
    QComboBox* picker(const QString& name);
    TranscriptView* transcript(const QString& name);
    // The text of the visible transcript view of that accessible name, read the way a screen
    // reader reads it; empty when there is no such view.
    QString readTranscript(const QString& name) { return readTranscript(m_window, name); }
    static QString readTranscript(QWidget& window, const QString& name);
    QMessageBox* alert(const QString& title);
    // Clicks the button of that text in the open alert of that title.
    void answer(const QString& title, const QString& button);
    template <typename T> T* visible()
    {
        for (T* widget : m_window.findChildren<T*>()) {
            if (widget->isVisibleTo(&m_window))
                return widget;
        }
        return nullptr;
    }

    QStringList rows(QComboBox* picker);
    // The boards the window lists ("port - name"), all of them and the chosen ones; empty when the
    // list is not shown.
    QStringList boardRows();
    QStringList chosenBoardRows();
    // Makes the board of that row the only one ticked, as the operator does.
    void chooseBoard(const QString& row);
    // Ticks or unticks the board of that row with the keyboard, as the operator may.
    void tickBoard(const QString& row);
    // Picks the row with that text the way the keyboard does it on the closed pop-up.
    void choose(QComboBox* picker, const QString& row);

    // Opens the menu of the board of that row as a right click does, or as the keyboard's menu key does on
    // the current row; the menu that pops up, or null.
    QMenu* openBoardMenu(const QString& row, bool fromKeyboard = false);
    // The same for the upload row of that port.
    QMenu* openUploadRowMenu(const QString& port, bool fromKeyboard = false);
    // The menu of the menu bar with that title ("Station"), or one of its submenus ("Station/Name a Slot"),
    // filled as it is when it opens; null when absent.
    QMenu* menu(const QString& path);
    // The texts of a menu's entries, without separators; a disabled entry's text in brackets.
    static QStringList entries(const QMenu& menu);
    // Triggers the entry of that text.
    static void trigger(QMenu& menu, const QString& entry);

    // The window with its open alerts drawn over it, under the build folder.
    QString saveScreenshot(const QString& name);

    // The locations the window asked the desktop to open.
    const QList<QUrl>& openedUrls() const { return m_openedUrls; }

private:
    static QString scratchTemplate();
    ContentView::Dependencies withDefaults(ContentView::Dependencies dependencies);
    QListView* boardList();
    // The board list's row that reads `row`; invalid when none does.
    QModelIndex boardRow(const QString& row);

    QTemporaryDir m_scratch;
    QList<QUrl> m_openedUrls;
    MainWindow m_window;
};
