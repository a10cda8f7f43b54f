/*
 * Dims a widget through a translucent WindowText in its own palette, and undoes that by clearing
 * the palette.
 */
#include "ui/SecondaryText.h"

#include "ui/StateColors.h"

#include <QApplication>
#include <QWidget>

void SecondaryText::apply(QWidget& widget)
{
    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Starting from the application's palette keeps a colour set earlier on the widget out of
        // the result.
        QColor dimmed = QApplication::palette(&widget).color(group, QPalette::WindowText);
        dimmed.setAlphaF(StateColors::secondaryOpacity);
        palette.setColor(group, QPalette::WindowText, dimmed);
    }
    widget.setPalette(palette);
}

void SecondaryText::reset(QWidget& widget)
{
    widget.setPalette(QPalette());
}
