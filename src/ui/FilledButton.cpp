/*
 * Paints the whole button itself instead of leaving it to the style. contentSize() is the shared
 * measure of icon plus text: the size hints add the padding to it, and paintEvent() centres it in
 * whatever size the layout gave.
 */
#include "ui/FilledButton.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr qreal cornerRadius = 8;
constexpr int iconSpacing = 6;
} // namespace

FilledButton::FilledButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    setFont(semibold);
    QPalette white = palette();
    // Setting all three groups keeps the text white when the button is disabled or its window
    // inactive. ButtonSpinner takes its colour from ButtonText, so its spokes turn white too.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::ButtonText, Qt::white);
        white.setColor(group, QPalette::WindowText, Qt::white);
    }
    setPalette(white);
    setCursor(Qt::PointingHandCursor);
}

void FilledButton::setPadding(int horizontal, int vertical)
{
    m_horizontalPadding = horizontal;
    m_verticalPadding = vertical;
    updateGeometry();
}

QColor FilledButton::fillColor() const
{
    return isEnabled() ? enabledFill() : disabledFill();
}

QSize FilledButton::contentSize() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!icon().isNull()) {
        // A 16 pixel icon beside 50 pixels of text makes 16 + 6 + 50 = 72 wide; the height is that
        // of the taller one.
        width += iconSize().width() + iconSpacing;
        height = std::max(height, iconSize().height());
    }
    return {width, height};
}

QSize FilledButton::sizeHint() const
{
    // With the default padding of 12 and 10, content of 72 by 16 asks for 96 by 36.
    return contentSize() + QSize(2 * m_horizontalPadding, 2 * m_verticalPadding);
}

QSize FilledButton::minimumSizeHint() const
{
    // The minimum equals the preferred size, so a layout does not squeeze the button until its
    // text is cut off.
    return sizeHint();
}

void FilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor fill = fillColor();
    if (isDown())
        fill = fill.darker(120);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        // Keyboard users need to see where the focus is on a button without a bezel.
        painter.setPen(QPen(palette().color(QPalette::Highlight).lighter(150), 2));
        // The pen is 2 wide and centred on its path, so insetting by 1 keeps the ring inside the
        // button. The radius shrinks by the same 1 to stay parallel to the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }

    const QSize content = contentSize();
    // In a button 200 wide, content of 72 starts at x = 64; after a 16 pixel icon and the gap, the
    // text starts at 86.
    int x = (width() - content.width()) / 2;
    if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF());
        painter.drawPixmap(x, (height() - iconSize().height()) / 2, pixmap);
        x += iconSize().width() + iconSpacing;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRect textRect(x, 0, width() - x, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
