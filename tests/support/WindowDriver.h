#pragma once

#include "app/MainWindow.h"

#include <QString>

class QAbstractButton;
class QComboBox;
class QMessageBox;
class QPushButton;
class TranscriptView;

// Drives the real main window as a person would: finds what is on screen by its text, clicks,
// picks rows, and saves screenshots.
class WindowDriver
{
public:
    explicit WindowDriver(ContentView::Dependencies dependencies = {});

    MainWindow& window() { return m_window; }
    WindowState& state() { return m_window.contentView().state(); }

    void show();

    // Visible widgets only, searched by their shown text or accessible name; null when absent.
    bool showsText(const QString& text);
    QPushButton* button(const QString& text);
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
    // Picks the row with that text the way the keyboard does it on the closed pop-up.
    void choose(QComboBox* picker, const QString& row);

    // The window with its open alerts drawn over it, under the build folder.
    QString saveScreenshot(const QString& name);

private:
    MainWindow m_window;
};
