/*
 * Animates a button's icon by redrawing a pixmap at each timer tick. setRunning() starts and stops
 * the timer and clears the icon at the end; showFrame() draws the current step.
 */
#include "ui/ButtonSpinner.h"

#include "ui/SpinnerDrawing.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

ButtonSpinner::ButtonSpinner(QAbstractButton& button, QSize frame, qreal scale)
    : QObject(&button)
    , m_button(button)
    , m_frame(frame)
    , m_scale(scale)
{
    m_button.setIconSize(m_frame);
    m_timer.setInterval(SpinnerDrawing::stepIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % SpinnerDrawing::stepCount;
        showFrame();
    });
}

void ButtonSpinner::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (m_running) {
        m_step = 0;
        showFrame();
        m_timer.start();
    } else {
        m_timer.stop();
        m_button.setIcon(QIcon());
    }
}

void ButtonSpinner::showFrame()
{
    const qreal ratio = m_button.devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: a 16 by 16 frame at ratio
    // 2 gives 32 by 32 pixels, while the coordinates below still run from 0 to 16.
    QPixmap pixmap(m_frame * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QSizeF drawn = QSizeF(m_frame) * m_scale;
    const QRectF frame((m_frame.width() - drawn.width()) / 2, (m_frame.height() - drawn.height()) / 2,
                       drawn.width(), drawn.height());
    SpinnerDrawing::paint(painter, frame, m_step, m_button.palette().color(QPalette::ButtonText));
    // Painting has to end before the pixmap is handed on to the icon.
    painter.end();
    m_button.setIcon(QIcon(pixmap));
}
