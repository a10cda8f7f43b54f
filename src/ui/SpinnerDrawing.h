#pragma once

class QColor;
class QPainter;
class QRectF;

// An indeterminate progress spinner: twelve spokes whose brightness trails the leading one.
namespace SpinnerDrawing {

inline constexpr int stepCount = 12;
inline constexpr int stepIntervalMs = 80;

void paint(QPainter& painter, const QRectF& frame, int step, const QColor& color);

} // namespace SpinnerDrawing
