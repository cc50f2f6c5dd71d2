// The arithmetic of window places.
#include "app/desktop/geometry.h"

#include <algorithm>
#include <cstdlib>

namespace norvane {
namespace {

// Space between a dialog and the main window when they stand side by side.
constexpr int kGap = 8;

// The outer max lets the near edge win. In an area from 0 to 1000, a length of 300 wanted at 900
// goes to 700; a length of 1200 gives -200, which max lifts to 0.
int Kept(int wanted, int length, int first, int areaLength) {
    return std::max(first, std::min(wanted, first + areaLength - length));
}

}  // namespace

bool TRect::Intersects(const TRect& other) const {
    // Strict comparisons let rectangles touch: one ending at column 10 does not meet one starting
    // there.
    return !Empty() && !other.Empty() && left < other.Right() && other.left < Right() && top < other.Bottom() &&
           other.top < Bottom();
}

bool TRect::Contains(const TRect& other) const {
    return other.left >= left && other.top >= top && other.Right() <= Right() && other.Bottom() <= Bottom();
}

TRect TRect::GrownBy(const TMargins& m) const {
    return {left - m.left, top - m.top, width + m.left + m.right, height + m.top + m.bottom};
}

TRect TRect::ShrunkBy(const TMargins& m) const {
    // Nothing stops at zero: margins wider than the rectangle give a negative size, which Empty()
    // reports.
    return {left + m.left, top + m.top, width - m.left - m.right, height - m.top - m.bottom};
}

TRect KeptInside(const TRect& wanted, const TRect& area) {
    return {Kept(wanted.left, wanted.width, area.left, area.width), Kept(wanted.top, wanted.height, area.top, area.height),
            wanted.width, wanted.height};
}

TRect FittedInside(const TRect& wanted, const TRect& area, TSize minimum) {
    // The minimum is applied last and so outranks the area; such a window runs past the right or
    // bottom edge.
    const TSize size{std::max(minimum.width, std::min(wanted.width, area.width)),
                     std::max(minimum.height, std::min(wanted.height, area.height))};
    return KeptInside(TRect(wanted.TopLeft(), size), area);
}

TRect CentredOn(TSize frame, const TRect& on) {
    return {on.left + (on.width - frame.width) / 2, on.top + (on.height - frame.height) / 2, frame.width,
            frame.height};
}

TRect DialogPlace(TSize dialogFrame, const TRect& mainWindow, const TRect& area) {
    const TRect centred = KeptInside(CentredOn(dialogFrame, area), area);
    if (!centred.Intersects(mainWindow)) return centred;
    const int w = dialogFrame.width, h = dialogFrame.height;
    const TPoint beside[] = {
        {mainWindow.left - kGap - w, centred.top},
        {mainWindow.Right() + kGap, centred.top},
        {centred.left, mainWindow.top - kGap - h},
        {centred.left, mainWindow.Bottom() + kGap},
    };
    TRect best = centred;
    int bestDistance = -1;
    for (const TPoint& corner : beside) {
        // Moving a candidate into the area can push it back over the main window, and one larger
        // than the area still sticks out; both are dropped.
        const TRect place = KeptInside(TRect(corner, dialogFrame), area);
        if (place.Intersects(mainWindow) || !area.Contains(place)) continue;
        const int distance = std::abs(place.left - centred.left) + std::abs(place.top - centred.top);
        // On equal distances the earlier entry stays. With an area of 1000 by 800, a main window
        // of 400 by 400 at (300, 200) and a dialog of 200 by 100, left and right are 308 away,
        // above and below 258, so above wins.
        if (bestDistance < 0 || distance < bestDistance) {
            best = place;
            bestDistance = distance;
        }
    }
    return best;
}

TPoint Cascaded(TPoint place, int slot) {
    // Slot 7 moves by 224 and slot 8 by 0 again. The result is not kept inside an area here.
    const int step = (slot % kCascadeSlots) * kCascadeStep;
    return {place.x + step, place.y + step};
}

}  // namespace norvane
