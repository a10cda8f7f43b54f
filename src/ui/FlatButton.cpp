/*
 * Drops the flat look on gaining focus and restores it on losing it, whatever the reason for the
 * focus change, so focus gained by a click shows the bezel as well.
 */
#include "ui/FlatButton.h"

#include <QFocusEvent>

FlatButton::FlatButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void FlatButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    setFlat(false);
}

void FlatButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    setFlat(true);
}
