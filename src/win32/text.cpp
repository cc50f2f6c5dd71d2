// UTF conversions with the system's own converters; widths with GDI.
#include "win32/text.h"

#include <memory>

#include "norvane/core/windows1252.h"

namespace norvane::win32 {
namespace {

// The device's pixels of `logical` logical pixels and back, rounding up.
int ToLogical(int device, UINT dpi) {
    // Adding dpi - 1 makes the division round up: 100 device pixels at 144 DPI give (9600 + 143) /
    // 144 = 67, where plain division gives 66. The product is 64 bits wide, so it cannot overflow
    // an int. `dpi` must not be 0.
    return static_cast<int>((static_cast<long long>(device) * 96 + dpi - 1) / dpi);
}

// A screen device context with `font` selected, released when it goes.
class TMeasuringContext {
public:
    explicit TMeasuringContext(HFONT font) : FContext(::GetDC(nullptr)) { FOld = ::SelectObject(FContext, font); }
    ~TMeasuringContext() {
        ::SelectObject(FContext, FOld);
        ::ReleaseDC(nullptr, FContext);
    }
    // A copy would release the same context a second time.
    TMeasuringContext(const TMeasuringContext&) = delete;
    TMeasuringContext& operator=(const TMeasuringContext&) = delete;
    HDC Get() const { return FContext; }

private:
    HDC FContext;
    // The font the context came with, put back before the release so that `font` is no longer
    // selected and its owner can delete it.
    HGDIOBJ FOld;
};

}  // namespace

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only counts. The size is passed, so no terminator is needed in the input or
    // counted in the result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::wstring FromWindows1252(std::string_view bytes) {
    const SecureString text = Windows1252ToUtf8(bytes);
    return Wide(text.view());
}

TTextWidth LogicalTextWidth(HFONT font, UINT dpi) {
    // Shared by the copies of the returned function and released with the last of them. `font` has
    // to live as long, since it stays selected.
    auto context = std::make_shared<TMeasuringContext>(font);
    return [context, dpi](std::u16string_view text) {
        SIZE size{};
        ::GetTextExtentPoint32W(context->Get(), reinterpret_cast<const wchar_t*>(text.data()),
                                static_cast<int>(text.size()), &size);
        return ToLogical(size.cx, dpi);
    };
}

int LogicalLineHeight(HFONT font, UINT dpi) {
    const TMeasuringContext context(font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context.Get(), &metrics);
    return ToLogical(metrics.tmHeight, dpi);
}

std::wstring WrappedIn(std::wstring_view text, int logicalWidth, HFONT font, UINT dpi) {
    const std::u16string wrapped =
        WrappedText(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()), logicalWidth,
                    LogicalTextWidth(font, dpi));
    // A static control breaks lines at "\r\n".
    std::wstring lines;
    for (char16_t c : wrapped) {
        // "a\nb" becomes "a\r\nb"; the number of '\n' stays the same, so a caller can still count
        // lines by it.
        if (c == u'\n') lines += L'\r';
        lines += static_cast<wchar_t>(c);
    }
    return lines;
}

std::wstring WindowText(HWND window) {
    // One character more for the terminator; the resize then cuts the text to what was really
    // copied, which can be less than the length announced.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace norvane::win32
