// The main window's controls, its handlers, drops, the end of the session,
// and the event loop and progress window of a file command.
#include "win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/desktop/window_design.h"
#include "platform/windows/system.h"
#include "win32/boxes.h"
#include "win32/dpi.h"
#include "win32/screen.h"
#include "win32/text.h"

namespace norvane::win32 {
namespace {

// Not resizable; minimised to the task bar while a long command runs.
constexpr DWORD kMainWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kMainWindowExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
constexpr UINT kEnterPasswordCommand = 1;
// What the system shows while the end of the session waits for a file to be put back.
constexpr const wchar_t* kBlockReason = L"NORVANE is putting a file back as it was before the command.";

// The width of the title in the title bar's font, in logical pixels.
int TitleWidth(const std::wstring& title, UINT dpi) {
    const NONCLIENTMETRICSW metrics = NonClientMetrics(dpi);
    const HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    const int width =
        LogicalTextWidth(font, dpi)(std::u16string_view(reinterpret_cast<const char16_t*>(title.data()), title.size()));
    ::DeleteObject(font);
    return width;
}

// The menu entry's caption with its shortcut, as a menu shows it.
std::wstring MenuCaption() {
    return Wide(kEnterPasswordCaption) + L"\t" + Wide(kEnterPasswordShortcut);
}

}  // namespace

TForm1::TForm1(const std::string& startFolder, int slot)
    : TDesignedWindow(MainWindowDesign()), FApplication(std::make_unique<TNorvaneApplication>(*this, startFolder)) {
    const TWindowDesign& design = MainWindowDesign();
    // The layout's place (set apart for a further run of the program), in
    // the scale of the screen it is on.
    const UINT dpi = WindowDpi(nullptr);
    const TPoint place = Cascaded(*design.position, slot);
    const TPoint corner{Scaled(place.x, dpi), Scaled(place.y, dpi)};
    CreateDesigned(kMainWindowStyle, kMainWindowExStyle, nullptr, &corner);
    ::ShowWindow(Control("Note"), SW_HIDE);
    Arrange();
    // Moved only as far as it takes to keep the whole window on the screen.
    SetFrame(Handle(), KeptInside(FrameOf(Handle()), WorkArea(Handle())));
    // Files are taken on the two commands (and opened when dropped beside them).
    for (const char* name : {"Button1", "Button2"}) {
        const HWND button = Control(name);
        ::DragAcceptFiles(button, TRUE);
        ::SetWindowSubclass(button, ButtonProcedure, name[6] == '1' ? 1 : 2, reinterpret_cast<DWORD_PTR>(this));
    }
    ::DragAcceptFiles(Handle(), TRUE);
    // Told of its button by the shell once the window shows.
    FTaskbar = std::make_unique<TTaskbarProgress>(ShellTaskbarButton(Handle()));
    // Created after the main window, hidden.
    FPasswordDlg = std::make_unique<TPasswordDlg>(PasswordDialogDesign(), Handle());
    FPasswordDlg->OnOK = [this] {
        std::optional<SecureString> shown;
        FPasswordDlg->ReadTyped(
            [&](std::u16string_view typed) { Run([&] { shown = FApplication->PasswordEntered(typed); }); });
        if (!shown) return;  // refused: the dialog stays, with what was typed
        // The field now holds the first digest of the chain, not the typed password.
        FPasswordDlg->ReplaceFieldText(FromWindows1252(shown->view()));
    };
    FPasswordDlg->OnCancel = [this] {
        if (::IsWindowVisible(FPasswordDlg->Handle())) Run([this] { FApplication->CancelBtnClick(); });
    };
}

TForm1::~TForm1() {
    FProgress.reset();
    FPasswordDlg.reset();
    for (const char* name : {"Button1", "Button2"})
        if (const HWND button = Control(name)) ::RemoveWindowSubclass(button, ButtonProcedure, name[6] == '1' ? 1 : 2);
}

void TForm1::Start() {
    ::ShowWindow(Handle(), SW_SHOW);
    ::UpdateWindow(Handle());
    Run([this] { FApplication->FormShow(); });
}

void TForm1::Run(const std::function<void()>& handler) {
    FApplication->RunHandler(handler);
}

void TForm1::Arrange() {
    const int titleWidth = TitleWidth(WindowText(Handle()), Dpi());
    const int noteWidth = MainWindowNotePlace(MainWindowClient(titleWidth, 0).width, 0).width;
    int noteHeight = 0;
    if (!FNote.empty()) {
        const HFONT font = FontOf("Note");
        const std::wstring wrapped = WrappedIn(FNote, noteWidth, font, Dpi());
        const int lines = 1 + static_cast<int>(std::count(wrapped.begin(), wrapped.end(), L'\n'));
        noteHeight = lines * LogicalLineHeight(font, Dpi());
        SetLabelText("Note", wrapped);
    }
    const TSize client = MainWindowClient(titleWidth, noteHeight);
    for (const char* name : {"Button1", "Button2", "Button3"})
        PlaceControl(name, MainWindowControlPlace(Design().Control(name), client.width));
    PlaceControl("Note", MainWindowNotePlace(client.width, noteHeight));
    SetClientSize(client);
}

void TForm1::Rescaled() {
    Arrange();
}

HWND TForm1::BoxOwner() const {
    // During a command its progress window owns the boxes, which open beside it.
    if (FProgress) return FProgress->Handle();
    const HWND active = ::GetActiveWindow();
    return active && TWindow::Of(active) ? active : Handle();
}

bool TForm1::TranslateKeys(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == 'P' && (::GetKeyState(VK_CONTROL) & 0x8000) &&
        !(::GetKeyState(VK_MENU) & 0x8000)) {
        Run([this] { FApplication->EnterPasswordClick(); });
        return true;
    }
    return TDesignedWindow::TranslateKeys(message);
}

void TForm1::ShowContextMenu(LPARAM at) {
    const HMENU menu = ::CreatePopupMenu();
    const std::wstring caption = MenuCaption();
    ::AppendMenuW(menu, MF_STRING | (FApplication->CanEnterPassword() ? MF_ENABLED : MF_GRAYED), kEnterPasswordCommand,
                  caption.c_str());
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == static_cast<LPARAM>(-1)) {  // from the keyboard: at the window's corner
        point = {0, 0};
        ::ClientToScreen(Handle(), &point);
    }
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, Handle(), nullptr);
    ::DestroyMenu(menu);
    if (chosen == kEnterPasswordCommand) Run([this] { FApplication->EnterPasswordClick(); });
}

// --- Drops.

LRESULT CALLBACK TForm1::ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR self) {
    if (message == WM_DROPFILES) {
        reinterpret_cast<TForm1*>(self)->Dropped(id == 1 ? TDropTarget::Button1 : TDropTarget::Button2,
                                                      reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

void TForm1::Dropped(TDropTarget target, HDROP drop) {
    std::vector<std::optional<std::string>> items;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        items.emplace_back(windows::Narrow(name));
    }
    ::DragFinish(drop);
    if (!FApplication->AcceptsDrop(target)) return;
    // Once the drop has ended, so that the program the files came from is not kept waiting.
    FLoop.Post([this, target, items] { Run([&] { FApplication->Drop(target, items); }); });
}

// --- Messages.

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTaskbarProgress::ButtonCreatedMessage() && FTaskbar) {
        FTaskbar->ButtonCreated();
        return 0;
    }
    switch (message) {
        case WM_COMMAND: {
            const auto control = reinterpret_cast<HWND>(lParam);
            if (HIWORD(wParam) != BN_CLICKED || !control) break;
            if (control == Control("Button1")) Run([this] { FApplication->Button1Click(); });
            if (control == Control("Button2")) Run([this] { FApplication->Button2Click(); });
            if (control == Control("Button3")) Run([this] { FApplication->Button3Click(); });
            return 0;
        }
        case WM_DROPFILES:
            Dropped(TDropTarget::Form, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CONTEXTMENU:
            ShowContextMenu(lParam);
            return 0;
        case WM_ACTIVATE:
            // Also the window manager's activation once the window is mapped,
            // which may come after the password dialog was shown at the start.
            // Once the activation is over; not while a box is open (it keeps
            // its owner disabled).
            if (LOWORD(wParam) != WA_INACTIVE) {
                FLoop.Post([this] {
                    if (::IsWindowEnabled(Handle()) && ::IsWindowEnabled(FPasswordDlg->Handle()))
                        Run([this] { FApplication->FormActivate(); });
                });
            }
            break;
        case WM_CLOSE: {
            // Closing the main window ends the program, also while the dialog
            // is shown; during a file command only once its file is restored.
            bool closes = false;
            Run([&] { closes = FApplication->CloseQuery(); });
            if (closes) ::DestroyWindow(Handle());
            return 0;
        }
        case WM_QUERYENDSESSION:
            // The session may end; a command running then is cancelled at its
            // end, and the end held until the file is back.
            if (FApplication->Busy() && !FBlockingEnd)
                FBlockingEnd = ::ShutdownBlockReasonCreate(Handle(), kBlockReason);
            return TRUE;
        case WM_ENDSESSION:
            return EndSession(wParam != FALSE);
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return TDesignedWindow::OnMessage(message, wParam, lParam);
}

LRESULT TForm1::EndSession(bool ending) {
    if (ending) {
        if (!FApplication->Ending()) Run([this] { FApplication->EndRequested(); });
        // The system ends the program once this message returns: the file is put back first.
        if (FApplication->Busy()) TEventLoop::RunUntil([this] { return FLoopQuit || !FApplication->Busy(); });
    }
    if (FBlockingEnd) ::ShutdownBlockReasonDestroy(Handle());
    FBlockingEnd = false;
    return 0;
}

// --- TUserInterface: the main window.

void TForm1::SetFileCommandsEnabled(bool enabled) {
    ::EnableWindow(Control("Button1"), enabled);
    ::EnableWindow(Control("Button2"), enabled);
}

void TForm1::FocusControl(const char* name) {
    if (const HWND control = Control(name)) FocusOn(control);
}

void TForm1::ShowNote(const std::string& text) {
    FNote = Wide(text);
    ::ShowWindow(Control("Note"), FNote.empty() ? SW_HIDE : SW_SHOW);
    Arrange();
}

void TForm1::EndProgram() {
    // Once the handler that asks for it has returned.
    FLoop.Post([this] {
        if (Handle()) ::DestroyWindow(Handle());
    });
}

void TForm1::ShowPasswordDialog() {
    if (::IsWindowVisible(FPasswordDlg->Handle()))
        FPasswordDlg->BringForward();
    else
        FPasswordDlg->ShowWithKeyboard();
}

void TForm1::HidePasswordDialog() {
    FPasswordDlg->Hide();
    if (::IsWindowVisible(Handle())) ::SetActiveWindow(Handle());
}

void TForm1::EmptyPasswordField() {
    FPasswordDlg->ReplaceFieldText(L"");
}

void TForm1::FocusPasswordField() {
    FPasswordDlg->FocusField();
}

bool TForm1::AskPasswordAgain(const std::function<void(std::u16string_view)>& typed) {
    return win32::AskPasswordAgain(BoxOwner(), typed);
}

// --- Boxes.

bool TForm1::ExecuteFileDialog(TFileDialog& dialog) {
    return win32::ExecuteFileDialog(BoxOwner(), dialog);
}

void TForm1::ShowMessage(const std::string& text) {
    ShowMessageBox(BoxOwner(), text);
}

void TForm1::ShowAbout(const std::string& text) {
    ShowAboutBox(BoxOwner(), text);
}

void TForm1::ShowError(const std::string& text) {
    ShowErrorBox(BoxOwner(), text);
}

bool TForm1::Ask(const std::string& question) {
    return AskYesNo(BoxOwner(), question);
}

TCommandChoice TForm1::AskCommand(const std::string& question) {
    return AskEncryptOrDecrypt(BoxOwner(), question);
}

TRecoveryChoice TForm1::AskRecovery(const std::string& question) {
    return AskFinishOrPutBack(BoxOwner(), question);
}

TEachChoice TForm1::AskEach(const std::string& question) {
    return AskEachYesNo(BoxOwner(), question);
}

void TForm1::DismissQuestion() {
    DismissYesNo();
}

void TForm1::CloseBoxes() {
    CancelOpenPasswordAgain();
    CancelSystemDialogs();
}

// --- The event loop of a file command.

void TForm1::Post(std::function<void()> call) {
    FLoop.Post(std::move(call));
}

void TForm1::StartTimer(int milliseconds, std::function<void()> call) {
    FLoop.StartTimer(milliseconds, std::move(call));
}

void TForm1::StopTimer() {
    FLoop.StopTimer();
}

void TForm1::RunEventLoop() {
    FLoopQuit = false;
    TEventLoop::RunUntil([this] { return FLoopQuit; });
}

void TForm1::QuitEventLoop() {
    FLoopQuit = true;
}

// --- The progress window.

void TForm1::ShowProgress(const TProgressView& view) {
    FProgress = std::make_unique<TProgressWindow>(
        Handle(), [this] { Run([this] { FApplication->ProgressCancelClick(); }); },
        [this] { Run([this] { FApplication->CloseRequested(); }); });
    FProgress->Show(view);
    // Clear of the main window, on the screen.
    SetFrame(FProgress->Handle(),
             DialogPlace(FrameOf(FProgress->Handle()).Size(), FrameOf(Handle()), WorkArea(Handle())));
    ::ShowWindow(FProgress->Handle(), SW_SHOW);
    PlaceBoxesBeside(FProgress->Handle());
}

void TForm1::UpdateProgress(const TProgressView& view) {
    if (FProgress) FProgress->Show(view);
}

void TForm1::ActivateProgress() {
    if (!FProgress) return;
    ::SetForegroundWindow(FProgress->Handle());
    ::SetActiveWindow(FProgress->Handle());
}

void TForm1::HideProgress() {
    PlaceBoxesBeside(nullptr);
    FProgress.reset();
}

void TForm1::ShowCommandProgress(const TCommandProgress& progress) {
    // Active: a window of this program is in the foreground (its boxes among them).
    DWORD process = 0;
    const HWND foreground = ::GetForegroundWindow();
    if (foreground) ::GetWindowThreadProcessId(foreground, &process);
    FTaskbar->Show(progress, foreground && process == ::GetCurrentProcessId());
}

}  // namespace norvane::win32
