// The windows' decorative pictures, drawn with GDI at the window's own scale
// so that they stay crisp: the same dusk sky over oak leaves and the same
// small key as the Linux program's.
#pragma once

#include <windows.h>

namespace norvane::win32 {

// A dusk sky over dark oak leaves, filling `area`.
void PaintBackground(HDC context, const RECT& area, UINT dpi);
// A small key, in `area`.
void PaintKey(HDC context, const RECT& area);

}  // namespace norvane::win32
