// The Qt side of the windows' arithmetic: rectangles both ways, a window's
// frame and screen, the widths of texts in a widget's font, and a window
// fitted to its screen (the rules are the application layer's, geometry.h).
#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

#include "app/desktop/geometry.h"
#include "app/desktop/text_layout.h"

class QFont;
class QWidget;

namespace norvane {

inline TRect ToRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}
inline QRect ToQRect(const TRect& r) {
    return {r.left, r.top, r.width, r.height};
}
inline QPoint ToQPoint(const TPoint& p) {
    return {p.x, p.y};
}

// The frame's margins around the window's client area, or room for a usual
// frame before the window system has framed it.
TMargins FrameMarginsOf(const QWidget& window);
// The window's frame as it stands (or will stand, with the usual frame).
TRect FrameOf(const QWidget& window);
// The available area of the window's screen (the primary screen's before it has one).
TRect AvailableArea(const QWidget* window);

// Moves and, where the window is larger than the screen's available area,
// shrinks it so that its frame lies wholly on it.
void FitToScreen(QWidget& window);
// A shown window whose content changed its size: moved only as far as it
// takes to keep its whole frame on the screen's available area.
void KeepOnScreen(QWidget& window);

// Widths of texts in the font, for the line breaking of text_layout.h.
TTextWidth TextWidthIn(const QFont& font);
// The text with line breaks where it must break to be at most `width` wide.
QString Wrapped(const QString& text, int width, const QFont& font);

}  // namespace norvane
