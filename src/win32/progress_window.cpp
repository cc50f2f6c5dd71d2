// The progress window's controls, placed by the application layer's geometry.
#include "win32/progress_window.h"

#include <commctrl.h>

#include <algorithm>

#include "app/desktop/window_design.h"
#include "win32/text.h"

namespace norvane::win32 {
namespace {

constexpr DWORD kProgressWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kProgressWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

TProgressWindow::TProgressWindow(HWND owner, std::function<void()> onCancel, std::function<void()> onCloseRequest)
    : TDesignedWindow(ProgressWindowDesign()),
      FOnCancel(std::move(onCancel)),
      FOnCloseRequest(std::move(onCloseRequest)) {
    CreateDesigned(kProgressWindowStyle, kProgressWindowExStyle, owner);
}

void TProgressWindow::Arrange() {
    // The label has to be wrapped before its lines can be counted, so a geometry for one line
    // supplies just the width.
    const TProgressWindowGeometry first = ProgressWindowGeometry(1, 1);
    const HFONT font = FontOf("Label");
    const std::wstring wrapped = WrappedIn(FLabel, first.label.width, font, Dpi());
    // Two breaks make three lines; an empty label still counts as one.
    const int lines = 1 + static_cast<int>(std::count(wrapped.begin(), wrapped.end(), L'\n'));
    const TProgressWindowGeometry at = ProgressWindowGeometry(lines, LogicalLineHeight(font, Dpi()));
    SetLabelText("Label", wrapped);
    PlaceControl("Label", at.label);
    PlaceControl("Bar", at.bar);
    PlaceControl("Bytes", at.bytes);
    PlaceControl("Cancel", at.cancel);
    SetClientSize(at.client);
}

void TProgressWindow::Rescaled() {
    Arrange();
}

void TProgressWindow::Show(const TProgressView& view) {
    ::SetWindowTextW(Handle(), Wide(view.title).c_str());
    if (const std::wstring label = Wide(view.label); label != FLabel) {
        FLabel = label;
        Arrange();
    }
    ::SendMessageW(Control("Bar"), PBM_SETPOS, static_cast<WPARAM>(view.percent), 0);
    SetLabelText("Bytes", Wide(view.bytes));
    if (!view.canCancel && !FRestoring) {
        FRestoring = true;
        ::ShowWindow(Control("Cancel"), SW_HIDE);
        FocusOn(Handle());  // not on the hidden button
    }
}

LRESULT TProgressWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The window stays until the work ends; a restore runs to its end.
    if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) ||
        (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
        if (!FRestoring && FOnCancel) FOnCancel();
        return 0;
    }
    // Not from the close box, which comes as SC_CLOSE above: another program
    // asks every window of this one to close (a task manager, `taskkill`).
    if (message == WM_CLOSE) {
        if (FOnCloseRequest) FOnCloseRequest();
        return 0;
    }
    return TDesignedWindow::OnMessage(message, wParam, lParam);
}

}  // namespace norvane::win32
