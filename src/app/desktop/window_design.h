// What the desktop program's windows look like, as data beside the window
// layouts: each window's caption, client size, place and font, and each
// control's kind, place, size and caption ("&" before a caption's mnemonic
// letter), with the arithmetic that sizes them for the screen and the font
// they are shown with. Both front ends build their widgets from these.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/desktop/geometry.h"

namespace norvane {

enum class TControlKind { Picture, Bevel, Button, Label, PasswordField, ProgressBar };

struct TFontDesign {
    const char* family;
    int pixelHeight;
};

struct TControlDesign {
    const char* name;
    TControlKind kind;
    TRect bounds;              // in the client area
    const char* caption = "";  // a button's or a label's text
    bool isDefault = false;    // Enter presses it
    bool isCancel = false;     // Escape presses it
    std::optional<TFontDesign> font = std::nullopt;
    const char* textColour = nullptr;  // "#rrggbb", or the system's
};

struct TWindowDesign {
    const char* name;
    const char* caption;
    TSize client;
    std::optional<TPoint> position;  // none: placed by the program (centred, clear of the main window)
    std::optional<TFontDesign> font;  // none: the system's
    std::vector<TControlDesign> controls;

    // The named control; raises for a name the window does not have.
    const TControlDesign& Control(std::string_view name) const;
};

// Form1: the bevel, the pictures and the three commands; the note under them
// that says why the file commands are off, shown only then.
const TWindowDesign& MainWindowDesign();
// PasswordDlg: the prompt, the masked field, OK and Cancel; under them, in
// a row of its own, the warning that Caps Lock is on ("CapsLock"), shown
// only while it is on and the system says so.
const TWindowDesign& PasswordDialogDesign();
// The second entry of the password before the first file is encrypted, with
// the same warning.
const TWindowDesign& PasswordAgainDesign();
inline constexpr const char* kCapsLockWarning = "Caps Lock is on";
// A file command's progress: what runs on which file, the bar, the bytes done
// and Cancel (Escape and a click; Enter does not cancel).
const TWindowDesign& ProgressWindowDesign();

// The main window's context menu entry and keyboard shortcut that bring the
// password dialog back after it was cancelled (see TNorvaneApplication).
inline constexpr const char* kEnterPasswordCaption = "&Enter password...";
inline constexpr const char* kEnterPasswordShortcut = "Ctrl+P";

// Room a window manager's title bar takes besides the title's text: the
// window's icon and its buttons, with their spacing.
inline constexpr int kTitleBarRoom = 130;

// The main window's client size: the layout's, wide enough that a title bar
// shows the whole title (`titleWidth` pixels in the title bar's font), and
// tall enough for the note (`noteHeight` pixels of text, 0 for none).
TSize MainWindowClient(int titleWidth, int noteHeight);
// Where a control of the main window goes in a client area of `clientWidth`:
// the column of buttons stays centred when the window is wider than its layout.
TRect MainWindowControlPlace(const TControlDesign& control, int clientWidth);
// The note's place under the buttons, `noteHeight` pixels high.
TRect MainWindowNotePlace(int clientWidth, int noteHeight);

// The progress window's client size and its controls' places for a label of
// `labelLines` lines of `lineHeight` pixels: it grows downwards with the label.
struct TProgressWindowGeometry {
    TSize client;
    TRect label, bar, bytes, cancel;
};
TProgressWindowGeometry ProgressWindowGeometry(int labelLines, int lineHeight);

// The widest a message box's text may be on a screen whose available area is
// `areaWidth` wide: a box's usual width where there is room, and never wider
// than the area less the box's icon, margins and frame.
int MessageTextWidth(int areaWidth);
// Room a message box takes besides its text's width: icon, margins, frame.
inline constexpr int kMessageBoxRoom = 96;

}  // namespace norvane
