#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

// The colours that tell a state (done, failed, a warning) and the filled button's, in one place, with
// every pair of a colour and the background it is drawn on. Each text colour reads at least 4.5:1 against
// the light backgrounds it is used on, each bar and icon colour at least 3:1 (WCAG 2.1 AA); the hues are
// the familiar green, red and orange, only darker.
namespace StateColors {

QColor success();
QColor failure();
QColor warning();
// The upload button's fills, under its white text.
QColor buttonFill();
QColor disabledButtonFill();
// The operator view's tiles: white text on a fill per state, read from across the bench.
QColor idleTileFill();
QColor busyTileFill();
// How much of the text colour a secondary (dimmed) text keeps over its background.
constexpr double secondaryOpacity = 0.6;
// The secondary text colour as it appears drawn over `background`.
QColor secondaryOver(const QColor& text, const QColor& background);

// The contrast ratio of two opaque colours, 1 to 21, as WCAG 2.1 defines it.
double contrastRatio(const QColor& first, const QColor& second);

// One colour the widgets draw on one background, and the least contrast it needs.
struct Pair
{
    QString use;
    QColor foreground;
    QColor background;
    double minimum = 4.5;
};
// Every such pair the window draws, with the backgrounds of `palette`.
QList<Pair> pairsUsed(const QPalette& palette);

} // namespace StateColors
