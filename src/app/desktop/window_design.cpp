// The windows as data. Places and sizes are the layouts' logical pixels;
// a front end scales them as the screen asks.
#include "app/desktop/window_design.h"

#include <algorithm>
#include <string>

#include "norvane/platform/exceptions.h"

namespace norvane {
namespace {

// Describes the program's four windows as constant tables and works out the sizes that depend on
// the title, the note, the label or the screen. Each design function builds its table on the first
// call and hands out the same object from then on, so references to it and to its controls stay
// valid while the program runs. The tables hold the layout's own places; the functions after them
// adapt these to the real client area. The progress window's table takes its places from that
// arithmetic too, so the two cannot drift apart.
constexpr TFontDesign kSansSerif11{"MS Sans Serif", 11};
constexpr int kMainWidth = 157, kMainHeight = 113;
constexpr int kButtonLeft = 8, kButtonWidth = 137;
// Room under the note, where the background's leaves are.
constexpr int kNoteRoom = 22;

// The password dialogs: the layout's client area, and the row under it
// where the Caps Lock warning goes, clear of every control.
constexpr int kPasswordWidth = 238, kPasswordHeight = 84, kWarningRow = 18;
constexpr int kPasswordClientHeight = kPasswordHeight + kWarningRow;
const TRect kCapsLockPlace{8, kPasswordHeight, 225, 14};

// The progress window: margins, the bar's and the Cancel button's heights.
constexpr int kProgressWidth = 380, kMargin = 12, kBarHeight = 18, kButtonHeight = 25, kSpacing = 8;

}  // namespace

// Compares the names' text, not their pointers, and gives the first match. The reference points
// into `controls`, so it lasts only as long as this design and its list stay unchanged.
const TControlDesign& TWindowDesign::Control(std::string_view wanted) const {
    for (const TControlDesign& control : controls)
        if (wanted == control.name) return control;
    throw Exception(std::string("Control ") + std::string(wanted) + " not found in " + name);
}

// The note starts with no height, right below the layout's bottom edge; MainWindowClient makes
// room for it and MainWindowNotePlace gives its real place.
const TWindowDesign& MainWindowDesign() {
    static const TWindowDesign design{
        "Form1",
        "NORVANE",
        {kMainWidth, kMainHeight},
        TPoint{278, 150},
        kSansSerif11,
        {
            {"Image1", TControlKind::Picture, {0, 0, kMainWidth, kMainHeight}},
            {"Bevel1", TControlKind::Bevel, {0, 0, kMainWidth, kMainHeight}},
            {"Button1", TControlKind::Button, {kButtonLeft, 16, kButtonWidth, 25}, "&Encrypt file"},
            {"Button2", TControlKind::Button, {kButtonLeft, 48, kButtonWidth, 25}, "&Decrypt file"},
            {"Button3", TControlKind::Button, {kButtonLeft, 80, kButtonWidth, 25}, "&About software"},
            {"Note", TControlKind::Label, {kButtonLeft, kMainHeight, kButtonWidth, 0}, "", false, false, std::nullopt,
             "#ffffff"},
        },
    };
    return design;
}

const TWindowDesign& PasswordDialogDesign() {
    static const TWindowDesign design{
        "PasswordDlg",
        "Enter password",
        {kPasswordWidth, kPasswordClientHeight},
        std::nullopt,
        std::nullopt,
        {
            {"Image1", TControlKind::Picture, {0, 0, kPasswordWidth, kPasswordClientHeight}},
            {"Label1", TControlKind::Label, {8, 9, 225, 14}, "Enter password for en/decryption:", false, false,
             kSansSerif11, "#ffff00"},
            {"Image2", TControlKind::Picture, {8, 56, 49, 25}},
            {"Password", TControlKind::PasswordField, {8, 27, 225, 21}},
            {"OKBtn", TControlKind::Button, {70, 56, 75, 20}, "OK", true},
            {"CancelBtn", TControlKind::Button, {150, 56, 75, 20}, "Cancel", false, true},
            // Shown only while Caps Lock is on.
            {"CapsLock", TControlKind::Label, kCapsLockPlace, kCapsLockWarning, false, false, kSansSerif11,
             "#ffff00"},
        },
    };
    return design;
}

const TWindowDesign& PasswordAgainDesign() {
    static const TWindowDesign design{
        "PasswordAgainDlg",
        "Confirm password",
        {kPasswordWidth, kPasswordClientHeight},
        std::nullopt,
        std::nullopt,
        {
            {"Image1", TControlKind::Picture, {0, 0, kPasswordWidth, kPasswordClientHeight}},
            {"Label1", TControlKind::Label, {8, 9, 225, 14}, "Type the password again to encrypt:", false, false,
             kSansSerif11, "#ffff00"},
            {"Password", TControlKind::PasswordField, {8, 27, 225, 21}},
            {"OKBtn", TControlKind::Button, {70, 56, 75, 20}, "OK", true},
            {"CancelBtn", TControlKind::Button, {150, 56, 75, 20}, "Cancel", false, true},
            // Shown only while Caps Lock is on.
            {"CapsLock", TControlKind::Label, kCapsLockPlace, kCapsLockWarning, false, false, kSansSerif11,
             "#ffff00"},
        },
    };
    return design;
}

const TWindowDesign& ProgressWindowDesign() {
    static const TWindowDesign design = [] {
        // The stored places suit a label of one line, 16 pixels high; for another label or font
        // the geometry has to be worked out again with its numbers.
        const TProgressWindowGeometry at = ProgressWindowGeometry(1, 16);
        return TWindowDesign{
            "FileProgress",
            "NORVANE",
            at.client,
            std::nullopt,
            std::nullopt,
            {
                {"Label", TControlKind::Label, at.label},
                {"Bar", TControlKind::ProgressBar, at.bar},
                {"Bytes", TControlKind::Label, at.bytes},
                // Escape and a click cancel; Enter does not, so that a key
                // meant for another window cannot end the command.
                {"Cancel", TControlKind::Button, at.cancel, "Cancel", false, true},
            },
        };
    }();
    return design;
}

// A title of 60 pixels gives a width of 190, as 60 + 130 is more than the layout's 157. A note of
// 30 pixels gives a height of 113 + 30 + 22 = 165; without a note the height stays 113.
TSize MainWindowClient(int titleWidth, int noteHeight) {
    return {std::max(kMainWidth, titleWidth + kTitleBarRoom),
            kMainHeight + (noteHeight > 0 ? noteHeight + kNoteRoom : 0)};
}

// Pictures and bevels are stretched to the client's width; other controls keep their size and move
// by half of the extra width. At a width of 190 that is 33 / 2 = 16, so a button's left edge goes
// from 8 to 24.
TRect MainWindowControlPlace(const TControlDesign& control, int clientWidth) {
    TRect place = control.bounds;
    if (control.kind == TControlKind::Picture || control.kind == TControlKind::Bevel) {
        place.width = clientWidth;
        return place;
    }
    place.left += (clientWidth - kMainWidth) / 2;
    return place;
}

// The note widens with the window instead of moving, keeping 8 pixels free on both sides: a client
// width of 190 leaves it 174.
TRect MainWindowNotePlace(int clientWidth, int noteHeight) {
    return {kButtonLeft, kMainHeight, clientWidth - 2 * kButtonLeft, noteHeight};
}

// Each place builds on the bottom edge of the one above, so the order of these steps matters. With
// one line of 16 pixels the label ends at 28, the bar runs from 36 to 54, Cancel from 62 to 87,
// and the client is 99 high. A count below one is taken as one line.
TProgressWindowGeometry ProgressWindowGeometry(int labelLines, int lineHeight) {
    TProgressWindowGeometry at;
    const int inner = kProgressWidth - 2 * kMargin;
    at.label = {kMargin, kMargin, inner, std::max(1, labelLines) * lineHeight};
    at.bar = {kMargin, at.label.Bottom() + kSpacing, inner, kBarHeight};
    // The bytes share a row with Cancel: their width leaves out the button's 100 pixels and a gap
    // of 8.
    at.bytes = {kMargin, at.bar.Bottom() + kSpacing / 2, inner - 100 - kSpacing, lineHeight};
    at.cancel = {kProgressWidth - kMargin - 100, at.bar.Bottom() + kSpacing, 100, kButtonHeight};
    at.client = {kProgressWidth, at.cancel.Bottom() + kMargin};
    return at;
}

int MessageTextWidth(int areaWidth) {
    constexpr int kUsualTextWidth = 420;
    // An area 1920 wide gives the usual 420, one of 400 gives 304. The lower bound is applied
    // last, so an area under 176 still gives 80.
    return std::max(80, std::min(kUsualTextWidth, areaWidth - kMessageBoxRoom));
}

}  // namespace norvane
