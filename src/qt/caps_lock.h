// Whether Caps Lock is on, where the window system says so: on X11 the
// keyboard's indicator; elsewhere (Wayland, offscreen) nothing is known and
// no warning is shown rather than a wrong one. Tests put a reader of their own.
#pragma once

#include <functional>
#include <optional>

namespace norvane {

using TCapsLockReader = std::function<std::optional<bool>()>;

// The state now, or none when the system does not tell it.
std::optional<bool> CapsLockState();
// Reads the state through `reader` from now on; an empty one puts the system's back.
void SetCapsLockReader(TCapsLockReader reader);

}  // namespace norvane
