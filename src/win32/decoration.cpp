// Bands of colour for the sky, ellipses for the leaves, a ring and two lines for the key.
#include "win32/decoration.h"

#include <iterator>

#include "win32/dpi.h"

namespace norvane::win32 {
namespace {

struct TColourStop {
    double at;
    int red, green, blue;
};
constexpr TColourStop kSky[] = {{0.0, 28, 36, 66}, {0.6, 86, 70, 110}, {1.0, 196, 128, 92}};
// The leaves' colour, laid over the sky as the Linux program's slightly transparent one looks.
constexpr COLORREF kLeaves = RGB(26, 41, 33);
constexpr COLORREF kKey = RGB(230, 190, 60);

COLORREF SkyAt(double at) {
    for (std::size_t i = 1; i < std::size(kSky); ++i) {
        if (at > kSky[i].at) continue;
        const TColourStop& from = kSky[i - 1];
        const TColourStop& to = kSky[i];
        const double t = (at - from.at) / (to.at - from.at);
        const auto mix = [t](int a, int b) { return static_cast<BYTE>(a + (b - a) * t + 0.5); };
        return RGB(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue));
    }
    return RGB(kSky[2].red, kSky[2].green, kSky[2].blue);
}

// A GDI object selected into a context for the life of the scope, then deleted.
class TSelected {
public:
    TSelected(HDC context, HGDIOBJ object) : FContext(context), FObject(object), FOld(::SelectObject(context, object)) {}
    ~TSelected() {
        ::SelectObject(FContext, FOld);
        ::DeleteObject(FObject);
    }
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;

private:
    HDC FContext;
    HGDIOBJ FObject, FOld;
};

}  // namespace

void PaintBackground(HDC context, const RECT& area, UINT dpi) {
    const int height = area.bottom - area.top;
    if (height <= 0) return;
    for (int y = 0; y < height; ++y) {
        const HBRUSH band = ::CreateSolidBrush(SkyAt(static_cast<double>(y) / height));
        const RECT line{area.left, area.top + y, area.right, area.top + y + 1};
        ::FillRect(context, &line, band);
        ::DeleteObject(band);
    }
    // A row of rounded leaves along the bottom edge.
    const TSelected brush(context, ::CreateSolidBrush(kLeaves));
    const TSelected pen(context, ::CreatePen(PS_NULL, 0, 0));
    const int step = Scaled(18, dpi);
    for (int x = area.left - step / 2, i = 0; x < area.right + step; x += step, ++i) {
        const int rx = step / 2 + Scaled(3, dpi), ry = Scaled(10 + (i * 7) % 9, dpi);
        ::Ellipse(context, x - rx, area.bottom - ry, x + rx, area.bottom + ry);
    }
}

void PaintKey(HDC context, const RECT& area) {
    const int h = area.bottom - area.top, w = area.right - area.left;
    if (h <= 0 || w <= 0) return;
    const TSelected pen(context, ::CreatePen(PS_SOLID, h / 6 > 0 ? h / 6 : 1, kKey));
    const TSelected brush(context, ::GetStockObject(NULL_BRUSH));
    const int x = area.left, y = area.top;
    ::Ellipse(context, x + h * 15 / 100, y + h * 25 / 100, x + h * 65 / 100, y + h * 75 / 100);
    const int middle = y + h / 2;
    ::MoveToEx(context, x + h * 65 / 100, middle, nullptr);
    ::LineTo(context, x + w - h * 20 / 100, middle);
    ::MoveToEx(context, x + w - h * 45 / 100, middle, nullptr);
    ::LineTo(context, x + w - h * 45 / 100, middle + h / 4);
}

}  // namespace norvane::win32
