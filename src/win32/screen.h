// Windows' rectangles and monitors for the application layer's placement
// rules, in device pixels (the program is aware of each monitor's DPI).
#pragma once

#include <windows.h>

#include "app/desktop/geometry.h"

namespace norvane::win32 {

TRect ToRect(const RECT& rect);
// The work area (the screen less the task bar) of the monitor the window is
// on, or of the nearest to `point` when there is no window.
TRect WorkArea(HWND window);
TRect WorkAreaAt(TPoint point);
// The window's frame on the screen.
TRect FrameOf(HWND window);
// Moves and sizes the window's frame.
void SetFrame(HWND window, const TRect& frame);

}  // namespace norvane::win32
