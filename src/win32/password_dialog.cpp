// The password windows' messages, the field read into wiping memory, and the
// modal loop of the second entry.
#include "win32/password_dialog.h"

#include <utility>
#include <vector>

#include "app/desktop/window_design.h"
#include "norvane/platform/secure_memory.h"
#include "win32/event_loop.h"
#include "win32/screen.h"

namespace norvane::win32 {
namespace {

constexpr DWORD kPasswordWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kPasswordWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

TPasswordDlg* openAgain = nullptr;  // the second entry while it is shown

}  // namespace

TPasswordDlg::TPasswordDlg(const TWindowDesign& design, HWND owner) : TDesignedWindow(design) {
    CreateDesigned(kPasswordWindowStyle, kPasswordWindowExStyle, owner);
    ::ShowWindow(Control("CapsLock"), SW_HIDE);
}

void TPasswordDlg::ShowCapsLock() {
    const HWND warning = Control("CapsLock");
    const bool on = (::GetKeyState(VK_CAPITAL) & 1) != 0;
    if (!warning || on == (::IsWindowVisible(warning) != FALSE)) return;
    ::ShowWindow(warning, on ? SW_SHOWNA : SW_HIDE);
    // The label is transparent: what lies under it is painted again.
    RECT place{};
    ::GetWindowRect(warning, &place);
    ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&place), 2);
    ::InvalidateRect(Handle(), &place, TRUE);
}

bool TPasswordDlg::TranslateKeys(MSG& message) {
    // The key state as this thread's input had it when the key came.
    if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_SYSKEYDOWN ||
        message.message == WM_SYSKEYUP)
        ShowCapsLock();
    return TDesignedWindow::TranslateKeys(message);
}

void TPasswordDlg::ReadTyped(const std::function<void(std::u16string_view)>& use) const {
    const int length = ::GetWindowTextLengthW(Field());
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(Field(), text.data(), static_cast<int>(text.size()));
    use(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), static_cast<std::size_t>(read)));
    SecureZero(text.data(), text.size() * sizeof(wchar_t));
}

void TPasswordDlg::ReplaceFieldText(const std::wstring& text) {
    // A text of the same length first, so that the control's own buffer,
    // which it keeps at that size, holds no character of the password.
    const int length = ::GetWindowTextLengthW(Field());
    ::SetWindowTextW(Field(), std::wstring(static_cast<std::size_t>(length), L'X').c_str());
    ::SetWindowTextW(Field(), text.c_str());
}

void TPasswordDlg::ShowWithKeyboard() {
    const TRect frame = FrameOf(Handle());
    // In the centre of the screen, kept on it and clear of the main window.
    const HWND owner = ::GetWindow(Handle(), GW_OWNER);
    const TRect area = WorkArea(owner ? owner : Handle());
    const TRect place = owner && ::IsWindowVisible(owner) ? DialogPlace(frame.Size(), FrameOf(owner), area)
                                                          : KeptInside(CentredOn(frame.Size(), area), area);
    SetFrame(Handle(), place);
    FocusOn(Field());
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
    ::SetActiveWindow(Handle());
    ::SetFocus(Field());
}

void TPasswordDlg::BringForward() {
    ::SetForegroundWindow(Handle());
    ::SetActiveWindow(Handle());
}

void TPasswordDlg::Hide() {
    ::ShowWindow(Handle(), SW_HIDE);
}

LRESULT TPasswordDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
                if (LOWORD(wParam) == IDOK && OnOK) {
                    OnOK();
                    return 0;
                }
                if (LOWORD(wParam) == IDCANCEL && OnCancel) {
                    OnCancel();
                    return 0;
                }
            }
            break;
        case WM_CLOSE:
            // The close box gives up as Cancel does.
            if (OnCancel) OnCancel();
            return 0;
        case WM_ACTIVATE:
            // Caps Lock may have been pressed while another window had the keyboard.
            if (LOWORD(wParam) != WA_INACTIVE) ShowCapsLock();
            break;
        default:
            break;
    }
    return TDesignedWindow::OnMessage(message, wParam, lParam);
}

bool AskPasswordAgain(HWND owner, const std::function<void(std::u16string_view)>& typed) {
    TPasswordDlg box(PasswordAgainDesign(), owner);
    enum { Open, Confirmed, Cancelled } state = Open;
    box.OnOK = [&] { state = Confirmed; };
    box.OnCancel = [&] { state = Cancelled; };
    TPasswordDlg* outer = std::exchange(openAgain, &box);
    const bool ownerWasEnabled = owner && !::EnableWindow(owner, FALSE);
    box.ShowWithKeyboard();
    TEventLoop::RunUntil([&] { return state != Open; });
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    openAgain = outer;
    if (state == Confirmed) box.ReadTyped(typed);
    box.ReplaceFieldText(L"");
    box.Hide();
    if (owner) ::SetActiveWindow(owner);
    return state == Confirmed;
}

void CancelOpenPasswordAgain() {
    if (openAgain && openAgain->OnCancel) openAgain->OnCancel();
}

}  // namespace norvane::win32
