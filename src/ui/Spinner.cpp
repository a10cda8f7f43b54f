/*
 * Advances a step on a timer and repaints through SpinnerDrawing. Show and hide events start and
 * stop the timer; the step is kept, so the animation resumes where it stopped.
 */
#include "ui/Spinner.h"

#include "ui/SpinnerDrawing.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("In progress"));
    m_timer.setInterval(SpinnerDrawing::stepIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The step wraps from 11 to 0, staying in the range the drawing expects.
        m_step = (m_step + 1) % SpinnerDrawing::stepCount;
        update();
    });
}

QSize Spinner::sizeHint() const
{
    return {28, 28};
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SpinnerDrawing::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), m_step,
                          palette().color(QPalette::WindowText));
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
