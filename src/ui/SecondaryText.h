#pragma once

class QWidget;

// The dimmed text colour of secondary texts: the widget's text colour at reduced opacity, so it
// follows light and dark palettes.
namespace SecondaryText {

void apply(QWidget& widget);
void reset(QWidget& widget);

} // namespace SecondaryText
