// Rectangles on a screen in logical pixels, whatever the toolkit, and where
// the desktop program's windows go: kept wholly on the screen's available
// area, shrunk to it when larger, and dialogs clear of the main window.
#pragma once

namespace norvane {

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int width = 0, height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Room around a window's client area (its frame) or inside a box.
struct TMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TMargins&, const TMargins&) = default;
};

// A rectangle; Right() and Bottom() are the first column and row past it.
struct TRect {
    int left = 0, top = 0, width = 0, height = 0;

    TRect() = default;
    TRect(int x, int y, int w, int h) : left(x), top(y), width(w), height(h) {}
    TRect(TPoint corner, TSize size) : left(corner.x), top(corner.y), width(size.width), height(size.height) {}

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    TPoint TopLeft() const { return {left, top}; }
    TSize Size() const { return {width, height}; }
    TPoint Centre() const { return {left + width / 2, top + height / 2}; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Intersects(const TRect& other) const;
    bool Contains(const TRect& other) const;
    // The rectangle grown by the margins on each side.
    TRect GrownBy(const TMargins& margins) const;
    TRect ShrunkBy(const TMargins& margins) const;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// Room for a window manager's frame before the real one is known; generous,
// so that a dialog kept clear of a window with it stays clear of the real one.
inline constexpr TMargins kUsualFrame{6, 32, 6, 6};

// `wanted`, moved the least so that it lies inside `area`; a frame larger
// than the area keeps its top-left corner in it.
TRect KeptInside(const TRect& wanted, const TRect& area);

// `wanted` made no larger than `area` (but never smaller than `minimum`),
// then kept inside it: a window that fits the screen whole.
TRect FittedInside(const TRect& wanted, const TRect& area, TSize minimum = {});

// A frame of `frame`'s size centred on `on` (a window, or the screen's area).
TRect CentredOn(TSize frame, const TRect& on);

// A dialog's frame: centred in `area` and kept inside it; where that meets
// `mainWindow`, the place beside it (left, right, above, below) nearest the
// centre that lies inside the area. Centred when there is no such place.
TRect DialogPlace(TSize dialogFrame, const TRect& mainWindow, const TRect& area);

// Runs of the program at the same time open their windows this far apart,
// down and to the right, so that a second one is not hidden under the first;
// so many runs get a place of their own, and later ones start over.
inline constexpr int kCascadeStep = 32;
inline constexpr int kCascadeSlots = 8;

// `place` for the run in `slot` (0: the first run, where the layouts put it).
TPoint Cascaded(TPoint place, int slot);

}  // namespace norvane
