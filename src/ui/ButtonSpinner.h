#pragma once

#include <QObject>
#include <QSize>
#include <QTimer>

class QAbstractButton;

// Shows an animated spinner as a button's icon, beside its text, while running. The spinner is
// drawn at `scale` of the frame's side, centred in the frame, in the button's text colour.
class ButtonSpinner : public QObject
{
    Q_OBJECT

public:
    ButtonSpinner(QAbstractButton& button, QSize frame, qreal scale);

    void setRunning(bool running);
    bool isRunning() const { return m_running; }

private:
    void showFrame();

    QAbstractButton& m_button;
    QSize m_frame;
    qreal m_scale;
    QTimer m_timer;
    int m_step{0};
    bool m_running{false};
};
