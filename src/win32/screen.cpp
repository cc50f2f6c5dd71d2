// MonitorFromWindow, GetMonitorInfoW and the window's rectangle.
#include "win32/screen.h"

namespace norvane::win32 {
namespace {

// Converts between the system's corner-based RECT and the left, top, width and height of TRect;
// both work-area lookups take the nearest monitor, so a place off the screens still finds one.
TRect WorkAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is set first; failure gives a default TRect.
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return {};
    return ToRect(info.rcWork);
}

}  // namespace

TRect ToRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

TRect WorkArea(HWND window) {
    return WorkAreaOf(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

TRect WorkAreaAt(TPoint point) {
    return WorkAreaOf(::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

TRect FrameOf(HWND window) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    return ToRect(frame);
}

void SetFrame(HWND window, const TRect& frame) {
    ::SetWindowPos(window, nullptr, frame.left, frame.top, frame.width, frame.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace norvane::win32
