// The per-monitor functions of Windows 10 (1607 and later), each with the
// older system-wide one in its place.
#include "win32/dpi.h"

#include <initializer_list>

namespace norvane::win32 {
namespace {

// Converts between logical and device pixels and asks the system for frame and font sizes at a
// given DPI. The newer user32 functions are looked up by name at start-up, so the program still
// loads where they are absent; a null pointer then sends each caller to the system-wide way.
template <class TFunction>
TFunction User32(const char* name) {
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

const auto getDpiForWindow = User32<TGetDpiForWindow>("GetDpiForWindow");
const auto adjustWindowRectExForDpi = User32<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
const auto systemParametersInfoForDpi = User32<TSystemParametersInfoForDpi>("SystemParametersInfoForDpi");

UINT SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // Falls back to the unscaled DPI, so callers do not get zero to divide by.
    return dpi > 0 ? static_cast<UINT>(dpi) : kLogicalDpi;
}

}  // namespace

UINT WindowDpi(HWND window) {
    // Zero stands for a missing function, a null window, or a handle the system rejects.
    const UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : SystemDpi();
}

int Scaled(int logical, UINT dpi) {
    // MulDiv rounds to the nearest: at one and a half times kLogicalDpi, 18 becomes 27 and 5
    // becomes 8.
    return ::MulDiv(logical, static_cast<int>(dpi), static_cast<int>(kLogicalDpi));
}

// Width and height are scaled on their own, so equal sizes stay equal wherever they stand; left
// plus width may differ by a pixel from the scaled right edge.
TRect Scaled(const TRect& logical, UINT dpi) {
    return {Scaled(logical.left, dpi), Scaled(logical.top, dpi), Scaled(logical.width, dpi),
            Scaled(logical.height, dpi)};
}

int Unscaled(int device, UINT dpi) {
    // `dpi` must not be zero, for which MulDiv returns -1.
    return ::MulDiv(device, static_cast<int>(kLogicalDpi), static_cast<int>(dpi));
}

TRect Unscaled(const TRect& device, UINT dpi) {
    return {Unscaled(device.left, dpi), Unscaled(device.top, dpi), Unscaled(device.width, dpi),
            Unscaled(device.height, dpi)};
}

TMargins FrameMargins(DWORD style, DWORD exStyle, UINT dpi) {
    // An empty client rectangle grows outward into the frame, so left and top come back negative:
    // (-8, -31, 8, 8) gives margins 8, 31, 8, 8.
    RECT frame{0, 0, 0, 0};
    if (adjustWindowRectExForDpi)
        adjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
    else
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return {-frame.left, -frame.top, frame.right, frame.bottom};
}

NONCLIENTMETRICSW NonClientMetrics(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!systemParametersInfoForDpi ||
        !systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        // The system's fonts are sized for the system DPI; scale them to this one.
        const UINT system = SystemDpi();
        // Negative heights keep their sign: -12 at a system DPI of 96 becomes -18 at 144.
        for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfMessageFont, &metrics.lfStatusFont})
            font->lfHeight = ::MulDiv(font->lfHeight, static_cast<int>(dpi), static_cast<int>(system));
    }
    return metrics;
}

}  // namespace norvane::win32
