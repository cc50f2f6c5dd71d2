// Caps Lock on X11: the indicator state of the core keyboard through Xlib's
// XKB call, on the display Qt opened. Xlib is reached only where Qt's X11
// platform has loaded it already, so the program needs nothing more elsewhere.
#include "qt/caps_lock.h"

#include <QGuiApplication>

// Qt's X11 platform, where this Qt has it.
#if !defined(_WIN32) && QT_CONFIG(xcb)
#define NORVANE_X11_CAPS_LOCK 1
#include <dlfcn.h>
#endif

namespace norvane {
namespace {

TCapsLockReader& Reader() {
    static TCapsLockReader reader;
    return reader;
}

std::optional<bool> FromTheSystem() {
#ifndef NORVANE_X11_CAPS_LOCK
    return std::nullopt;
#else
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    using TGetIndicatorState = int (*)(Display*, unsigned int, unsigned int*);
    static const auto getIndicatorState = []() -> TGetIndicatorState {
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<TGetIndicatorState>(::dlsym(library, "XkbGetIndicatorState")) : nullptr;
    }();
    if (!getIndicatorState) return std::nullopt;
    constexpr unsigned int kCoreKeyboard = 0x100;  // XkbUseCoreKbd
    constexpr unsigned int kCapsLockIndicator = 1;  // the first indicator, "Caps Lock"
    unsigned int state = 0;
    if (getIndicatorState(display, kCoreKeyboard, &state) != 0) return std::nullopt;  // not Success
    return (state & kCapsLockIndicator) != 0;
#endif
}

}  // namespace

std::optional<bool> CapsLockState() {
    return Reader() ? Reader()() : FromTheSystem();
}

void SetCapsLockReader(TCapsLockReader reader) {
    Reader() = std::move(reader);
}

}  // namespace norvane
