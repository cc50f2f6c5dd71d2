// A file command's progress window on Windows: what runs on which file, the
// bar, the bytes done and Cancel (Escape, a click, the close box or Alt+F4;
// Enter does not cancel); without Cancel while the file is put back. Asked to
// close by another program (WM_CLOSE without the close box), it hands the
// request on, for that asks to close the program.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/desktop/user_interface.h"
#include "win32/window.h"

namespace norvane::win32 {

class TProgressWindow : public TDesignedWindow {
public:
    TProgressWindow(HWND owner, std::function<void()> onCancel, std::function<void()> onCloseRequest);
    // Shows the view's state (the window itself stays as it is shown or hidden).
    void Show(const TProgressView& view);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PressEnter() override {}
    void Rescaled() override;

private:
    void Arrange();
    std::function<void()> FOnCancel, FOnCloseRequest;
    std::wstring FLabel;
    bool FRestoring = false;
};

}  // namespace norvane::win32
