// The password dialogs on Windows: PasswordDlg, shown without blocking at the
// start, and the second entry before the first file is encrypted, shown
// modally. Each is built from its design: the prompt, the field that shows
// "X" for every character, OK (Enter) and Cancel (Escape, the close box),
// and under them the warning while Caps Lock is on, looked at when the window
// becomes active and at every key.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "win32/window.h"

namespace norvane::win32 {

class TPasswordDlg : public TDesignedWindow {
public:
    TPasswordDlg(const TWindowDesign& design, HWND owner);

    std::function<void()> OnOK, OnCancel;

    HWND Field() const { return Control("Password"); }
    // Calls `use` with the field's text, read into memory that is wiped afterwards.
    void ReadTyped(const std::function<void(std::u16string_view typed)>& use) const;
    // Overwrites what the field holds, then puts `text` in it.
    void ReplaceFieldText(const std::wstring& text);
    // Shows the window, the keyboard in the field, its frame at `frame`'s corner.
    void ShowWithKeyboard();
    // Brings the shown window in front, active, where it stands.
    void BringForward();
    // Puts the keyboard in the field, now or when the window is next active.
    void FocusField() { FocusOn(Field()); }
    void Hide();
    // Shows the warning while Caps Lock is on, hides it while it is off.
    void ShowCapsLock();

    bool TranslateKeys(MSG& message) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The second entry, modal over `owner`: on OK calls `typed` with the field's
// text and gives true; false when cancelled (or ended by `cancelled` being set
// through CancelOpenPasswordAgain).
bool AskPasswordAgain(HWND owner, const std::function<void(std::u16string_view typed)>& typed);
// Ends the second entry that is open, if any, as if cancelled.
void CancelOpenPasswordAgain();

}  // namespace norvane::win32
