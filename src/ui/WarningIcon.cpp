/*
 * Paints a warning triangle with an exclamation mark, scaling the strokes and the mark to the
 * widget's current height.
 */
#include "ui/WarningIcon.h"

#include <QPainter>
#include <QPainterPath>

WarningIcon::WarningIcon(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Warning"));
}

QSize WarningIcon::sizeHint() const
{
    // A symbol set in a 60-point font is about 66 points wide and 60 high.
    return {66, 60};
}

void WarningIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on its path, so half of it falls outside the box. At 66 by 60 the box
    // is 58 by 52 and the stroke about 4.7, so 2.4 of the 4-pixel margin is used.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    const qreal stroke = box.height() / 11;

    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    QPen outline(color(), stroke);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(triangle);

    QPen mark(color(), stroke * 1.1);
    mark.setCapStyle(Qt::RoundCap);
    painter.setPen(mark);
    const qreal x = box.center().x();
    painter.drawLine(QPointF(x, box.top() + box.height() * 0.36),
                     QPointF(x, box.top() + box.height() * 0.66));
    // With a round cap, a single point becomes a dot as wide as the pen.
    painter.drawPoint(QPointF(x, box.top() + box.height() * 0.82));
}
