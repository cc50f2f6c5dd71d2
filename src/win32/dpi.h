// The scale of the screen a window is on: the layouts' pixels are logical
// pixels at 96 dots per inch, and every window scales them by its monitor's
// DPI (the program is aware of each monitor's DPI, version 2). The system's
// functions for it are looked up when the program starts, so that it still
// runs, unscaled beyond the system DPI, where they are missing.
#pragma once

#include <windows.h>

#include "app/desktop/geometry.h"

namespace norvane::win32 {

inline constexpr UINT kLogicalDpi = 96;

// The DPI of the monitor the window is on (the system's where that cannot be told).
UINT WindowDpi(HWND window);
// Logical pixels at `dpi`, and a rectangle's corners and size.
int Scaled(int logical, UINT dpi);
TRect Scaled(const TRect& logical, UINT dpi);
int Unscaled(int device, UINT dpi);
TRect Unscaled(const TRect& device, UINT dpi);
// The frame a window of the styles puts around its client area at `dpi`, in device pixels.
TMargins FrameMargins(DWORD style, DWORD exStyle, UINT dpi);
// The system's fonts and metrics at `dpi`.
NONCLIENTMETRICSW NonClientMetrics(UINT dpi);

}  // namespace norvane::win32
