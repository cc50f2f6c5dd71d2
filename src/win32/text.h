// Texts between the program and the window system: UTF-8 inside, UTF-16 at
// the system; measured and wrapped in the font a control shows them in.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "app/desktop/text_layout.h"

namespace norvane::win32 {

// UTF-16 of UTF-8 text; a byte that is not UTF-8 shows as U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 of a layout's text, which holds Windows-1252 bytes.
std::wstring FromWindows1252(std::string_view bytes);

// The width of a text in `font` at the window's scale, in the window's
// logical pixels (rounded up).
TTextWidth LogicalTextWidth(HFONT font, UINT dpi);
// The height of a line of `font`, in logical pixels (rounded up).
int LogicalLineHeight(HFONT font, UINT dpi);
// The text wrapped to `logicalWidth` (WrappedText), measured in `font`.
std::wstring WrappedIn(std::wstring_view text, int logicalWidth, HFONT font, UINT dpi);

// The text of a window or control.
std::wstring WindowText(HWND window);

}  // namespace norvane::win32
