/*
 * Draws one frame of the spinner from the step number alone; callers keep and advance the step,
 * and the painter gets its state back.
 */
#include "ui/SpinnerDrawing.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <algorithm>

void SpinnerDrawing::paint(QPainter& painter, const QRectF& frame, int step, const QColor& color)
{
    const qreal side = std::min(frame.width(), frame.height());
    if (side <= 0)
        return;
    const qreal outer = side / 2;
    // For a side of 22, spokes lie between radius 4.95 and 11, with a pen 2 wide.
    const qreal inner = outer * 0.45;
    QPen pen(color);
    pen.setWidthF(std::max<qreal>(1.0, side / 11));
    pen.setCapStyle(Qt::RoundCap);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    for (int spoke = 0; spoke < stepCount; ++spoke) {
        // The spoke at `step` is the brightest; the ones behind it fade out.
        const int age = (step - spoke + stepCount) % stepCount;
        QColor spokeColor = color;
        // Opacity falls evenly with age, from full at 0 to a quarter at 11. At step 2, spoke 1 has
        // age 1 and spoke 3 has age 11.
        spokeColor.setAlphaF(color.alphaF() * (1.0 - 0.75 * age / (stepCount - 1)));
        pen.setColor(spokeColor);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / stepCount);
        // The round cap reaches half a pen width past the end point, so the line stops that much
        // short of the frame.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
    painter.restore();
}
