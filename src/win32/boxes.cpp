// MessageBoxW, TaskDialogIndirect and GetOpenFileNameW/GetSaveFileNameW; the
// open boxes found among the thread's windows by the system's dialog class.
#include "win32/boxes.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "app/desktop/application.h"
#include "platform/windows/system.h"
#include "win32/screen.h"
#include "win32/text.h"

namespace norvane::win32 {
namespace {

constexpr const wchar_t* kTitle = L"NORVANE";
constexpr int kEncryptId = 1001, kDecryptId = 1002;
constexpr int kFinishId = 1003, kPutBackId = 1004, kLaterId = 1005;
constexpr int kYesToAllId = 1006, kNoToAllId = 1007;
// Room for a long name (the system's limit for a path).
constexpr DWORD kNameRoom = 32768;

int Box(HWND owner, const std::string& text, UINT type) {
    return ::MessageBoxW(owner, Wide(text).c_str(), kTitle, type | MB_SETFOREGROUND);
}

bool IsSystemDialog(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return ::lstrcmpW(name, L"#32770") == 0;
}

// The system's dialogs (class "#32770") shown by this thread.
std::vector<HWND> SystemDialogs() {
    std::vector<HWND> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            if (IsSystemDialog(window) && ::IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window the boxes open beside, and the hook that places them as they
// are first activated, once they have sized themselves for their text.
HWND besideWindow = nullptr;
HHOOK placingHook = nullptr;
constexpr const wchar_t* kPlacedProperty = L"NorvanePlaced";

LRESULT CALLBACK PlaceBox(int code, WPARAM wParam, LPARAM lParam) {
    const auto box = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && besideWindow && ::IsWindow(besideWindow) && IsSystemDialog(box) &&
        ::GetWindow(box, GW_OWNER) == besideWindow && !::GetPropW(box, kPlacedProperty)) {
        // Once: a box the user moves stays where it is put.
        ::SetPropW(box, kPlacedProperty, reinterpret_cast<HANDLE>(1));
        const TRect frame = FrameOf(box);
        const TRect place = DialogPlace(frame.Size(), FrameOf(besideWindow), WorkArea(besideWindow));
        ::SetWindowPos(box, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void PlaceBoxesBeside(HWND window) {
    besideWindow = window;
    if (window && !placingHook)
        placingHook = ::SetWindowsHookExW(WH_CBT, PlaceBox, nullptr, ::GetCurrentThreadId());
    if (!window && placingHook) {
        ::UnhookWindowsHookEx(placingHook);
        placingHook = nullptr;
    }
}

bool ExecuteFileDialog(HWND owner, TFileDialog& dialog) {
    // All zeros, so the dialog starts with no file name filled in; the same buffer receives the
    // chosen path.
    std::wstring name(kNameRoom, L'\0');
    const std::wstring title = FromWindows1252(dialog.Title);
    // "name\0pattern\0\0"
    std::wstring filter = FromWindows1252(dialog.FilterName);
    filter += L'\0';
    filter += FromWindows1252(dialog.FilterPattern);
    // This zero ends the pattern; the terminator that c_str() guarantees is the second one, which
    // ends the list.
    filter += L'\0';
    const std::wstring folder = Wide(dialog.InitialDir);
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = owner;
    chooser.lpstrFilter = filter.c_str();
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = name.data();
    chooser.nMaxFile = kNameRoom;
    // Null rather than an empty string leaves the starting folder to the system.
    chooser.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    chooser.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // No question before an existing file is chosen to be saved over: the
    // command rewrites it in place, which is what it was chosen for.
    chooser.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_DONTADDTORECENT |
                    (dialog.FileMustExist ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0);
    const BOOL chosen =
        dialog.Kind == TFileDialogKind::Open ? ::GetOpenFileNameW(&chooser) : ::GetSaveFileNameW(&chooser);
    // Cancel and failure both end here, with dialog.FileName unchanged.
    if (!chosen) return false;
    // c_str() makes the conversion stop at the first zero instead of taking the whole buffer.
    dialog.FileName = windows::Narrow(name.c_str());
    return true;
}

void ShowMessageBox(HWND owner, const std::string& text) {
    Box(owner, text, MB_OK | MB_ICONINFORMATION);
}

void ShowAboutBox(HWND owner, const std::string& text) {
    const std::wstring wide = Wide(text);
    MSGBOXPARAMSW box{};
    box.cbSize = sizeof(box);
    box.hwndOwner = owner;
    box.hInstance = ::GetModuleHandleW(nullptr);
    box.lpszText = wide.c_str();
    box.lpszCaption = kTitle;
    box.dwStyle = MB_OK | MB_USERICON | MB_SETFOREGROUND;
    box.lpszIcon = MAKEINTRESOURCEW(1);  // the program's icon
    ::MessageBoxIndirectW(&box);
}

void ShowErrorBox(HWND owner, const std::string& text) {
    Box(owner, text, MB_OK | MB_ICONERROR);
}

bool AskYesNo(HWND owner, const std::string& question) {
    // A box that could not be shown returns 0, which counts as No.
    return Box(owner, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A task dialog over `owner` with the program's title and `buttons` (besides
// the system's `common` ones), placed beside its owner; Escape and the close
// box cancel it. The button pressed, or `otherwise` when it cannot be shown.
int AskTask(HWND owner, const std::string& question, PCWSTR icon, const TASKDIALOG_BUTTON* buttons, UINT count,
            TASKDIALOG_COMMON_BUTTON_FLAGS common, int defaultButton, int otherwise) {
    const std::wstring text = Wide(question);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = common;
    config.pszWindowTitle = kTitle;
    config.pszMainIcon = icon;
    config.pszContent = text.c_str();
    config.cButtons = count;
    config.pButtons = buttons;
    config.nDefaultButton = defaultButton;
    int pressed = otherwise;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return otherwise;
    return pressed;
}

TCommandChoice AskEncryptOrDecrypt(HWND owner, const std::string& question) {
    const TASKDIALOG_BUTTON buttons[] = {{kEncryptId, L"Encrypt"}, {kDecryptId, L"Decrypt"}};
    const int pressed =
        AskTask(owner, question, TD_INFORMATION_ICON, buttons, 2, TDCBF_CANCEL_BUTTON, IDCANCEL, IDCANCEL);
    return pressed == kEncryptId   ? TCommandChoice::Encrypt
           : pressed == kDecryptId ? TCommandChoice::Decrypt
                                   : TCommandChoice::Neither;
}

// Escape, the close box and a closing of every box answer Later.
TRecoveryChoice AskFinishOrPutBack(HWND owner, const std::string& question) {
    const TASKDIALOG_BUTTON buttons[] = {
        {kFinishId, L"&Finish"}, {kPutBackId, L"&Put back as it was"}, {kLaterId, L"&Later"}};
    const int pressed = AskTask(owner, question, TD_WARNING_ICON, buttons, 3, 0, kLaterId, IDCANCEL);
    return pressed == kFinishId    ? TRecoveryChoice::Finish
           : pressed == kPutBackId ? TRecoveryChoice::PutBack
                                   : TRecoveryChoice::Later;
}

// Escape, the close box and a closing of every box answer No.
TEachChoice AskEachYesNo(HWND owner, const std::string& question) {
    const TASKDIALOG_BUTTON buttons[] = {{kYesToAllId, L"Yes to &all"}, {kNoToAllId, L"No to a&ll"}};
    const int pressed =
        AskTask(owner, question, TD_WARNING_ICON, buttons, 2, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, IDNO, IDNO);
    return pressed == IDYES         ? TEachChoice::Yes
           : pressed == kYesToAllId ? TEachChoice::YesToAll
           : pressed == kNoToAllId  ? TEachChoice::NoToAll
                                    : TEachChoice::No;
}

void DismissYesNo() {
    // Requiring both buttons passes over message and error boxes, which have only OK.
    for (HWND box : SystemDialogs())
        if (::GetDlgItem(box, IDYES) && ::GetDlgItem(box, IDNO)) ::PostMessageW(box, WM_COMMAND, IDNO, 0);
}

void CancelSystemDialogs() {
    // The handles were collected beforehand, and posting returns without waiting for a box to
    // close.
    for (HWND box : SystemDialogs()) {
        // A question has no Cancel: it is answered No.
        const int answer = ::GetDlgItem(box, IDNO) && !::GetDlgItem(box, IDCANCEL) ? IDNO : IDCANCEL;
        ::PostMessageW(box, WM_COMMAND, answer, 0);
    }
}

}  // namespace norvane::win32
