// Where the two windows go on a screen: the main window where its layout puts
// it, the password dialog in the centre; each moved the least that keeps it
// wholly on the screen's available area, and the dialog clear of the main window.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace norvane {

// The window's frame as it stands, or, before the window system has framed
// it, its geometry with room for a usual frame.
QRect FrameOf(const QWidget& window);
// The frame's margins around the window's client area, as FrameOf takes them.
QMargins FrameMarginsOf(const QWidget& window);

// `wanted`, moved the least so that it lies inside `area`; a frame larger
// than the area keeps its top-left corner in it.
QRect KeptInside(const QRect& wanted, const QRect& area);

// The dialog's frame: centred in `area` and kept inside it; where that meets
// `mainWindow`, the place beside it (left, right, above, below) nearest the
// centre that lies inside the area. Centred when there is no such place.
QRect DialogPlace(const QSize& dialogFrame, const QRect& mainWindow, const QRect& area);

}  // namespace norvane
