// Rectangles of the window frames, in the screen's logical pixels.
#include "app/gui/window_placement.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace norvane {
namespace {

// Room for a window manager's frame before the real one is known; generous,
// so that a dialog kept clear of a window with it stays clear of the real one.
constexpr QMargins kUsualFrame(6, 32, 6, 6);
// Space between the dialog and the main window when they stand side by side.
constexpr int kGap = 8;

int Kept(int wanted, int length, int first, int areaLength) {
    return std::max(first, std::min(wanted, first + areaLength - length));
}

}  // namespace

QMargins FrameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame == client) return kUsualFrame;
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QRect FrameOf(const QWidget& window) {
    // pos() is the frame's corner for a window; its size comes with the margins.
    const QMargins margins = FrameMarginsOf(window);
    return {window.pos(), window.size().grownBy(margins)};
}

QRect KeptInside(const QRect& wanted, const QRect& area) {
    return {QPoint(Kept(wanted.left(), wanted.width(), area.left(), area.width()),
                   Kept(wanted.top(), wanted.height(), area.top(), area.height())),
            wanted.size()};
}

QRect DialogPlace(const QSize& dialogFrame, const QRect& mainWindow, const QRect& area) {
    QRect dialog(QPoint(0, 0), dialogFrame);
    dialog.moveCenter(area.center());
    const QRect centred = KeptInside(dialog, area);
    if (!centred.intersects(mainWindow)) return centred;
    const int w = dialogFrame.width(), h = dialogFrame.height();
    const std::vector<QPoint> beside = {
        {mainWindow.left() - kGap - w, centred.top()},
        {mainWindow.right() + 1 + kGap, centred.top()},
        {centred.left(), mainWindow.top() - kGap - h},
        {centred.left(), mainWindow.bottom() + 1 + kGap},
    };
    QRect best = centred;
    int bestDistance = -1;
    for (const QPoint& corner : beside) {
        const QRect place = KeptInside(QRect(corner, dialogFrame), area);
        if (place.intersects(mainWindow) || !area.contains(place)) continue;
        const int distance = (place.topLeft() - centred.topLeft()).manhattanLength();
        if (bestDistance < 0 || distance < bestDistance) {
            best = place;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace norvane
