#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>

class WindowState;

// Presents one modal alert over a window while its flag in the state is true. Any button closes
// it, sets only its own flag back to false and then runs that button's action. Texts are plain:
// nothing in a message is read as markup.
class AlertPresenter : public QObject
{
    Q_OBJECT

public:
    struct Button
    {
        QString text;
        // The cancel button answers Escape and closing the alert.
        bool isCancel = false;
        std::function<void()> action;
    };

    struct Alert
    {
        QString title;
        std::function<QString()> message;
        QMessageBox::Icon icon = QMessageBox::Warning;
        bool (WindowState::*isRaised)() const = nullptr;
        void (WindowState::*setRaised)(bool) = nullptr;
        void (WindowState::*raisedChanged)() = nullptr;
        // Emitted when message() would give another text; empty for a fixed message.
        void (WindowState::*messageChanged)() = nullptr;
        QList<Button> buttons;
    };

    AlertPresenter(WindowState& state, QWidget& window, Alert alert);

    // The alert on screen, or null.
    QMessageBox* box() const { return m_box; }

private:
    void followFlag();
    void present();
    void answered(QAbstractButton* clicked);

    WindowState& m_state;
    QWidget& m_window;
    Alert m_alert;
    QPointer<QMessageBox> m_box;
};
