// The window procedure that finds the object, the dialog keys, and the
// controls of a design with their scaling.
#include "win32/window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "win32/decoration.h"
#include "win32/dpi.h"
#include "win32/screen.h"
#include "win32/text.h"

namespace norvane::win32 {
namespace {

// Runs the program's top-level windows and fills them from a design. Procedure ties a window to
// its object by a property, from WM_NCCREATE until WM_NCDESTROY, and passes the messages between
// to the virtual OnMessage. TDesignedWindow keeps its places in logical pixels and scales them by
// FDpi, so a DPI change needs only new fonts and another pass over those places. Paint draws the
// pictures and the bevel, both for the screen and for the brush that transparent controls show
// through. A derived window calls CreateDesigned before it places or changes controls.
constexpr const wchar_t* kObjectProperty = L"NorvaneWindow";
// The control's index in the design is added to these, so a design of up to 100 controls gets
// distinct numbers, all clear of IDOK (1) and IDCANCEL (2).
constexpr int kFirstButtonId = 100, kFirstOtherId = 200;

// The application icon (resource 1) at the size the system asks for.
HICON ProgramIcon(int metric) {
    const int size = ::GetSystemMetrics(metric);
    // LR_SHARED leaves the icon with the system, so it must not be destroyed here.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size,
                                           LR_DEFAULTCOLOR | LR_SHARED));
}

COLORREF ColourOf(const char* text) {
    // Skips the "#", so the text must not be empty. "#ff8000" gives 0xFF8000: red 255, green 128,
    // blue 0. A COLORREF has red in its lowest byte, hence RGB instead of the number itself.
    const unsigned long value = std::strtoul(text + 1, nullptr, 16);  // "#rrggbb"
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

HFONT MakeFont(const std::optional<TFontDesign>& design, UINT dpi) {
    // Without a font in the design, the system's message font for this DPI is used unchanged.
    LOGFONTW font = NonClientMetrics(dpi).lfMessageFont;
    if (design) {
        font = LOGFONTW{};
        // Negative asks for the height of the characters; positive would mean the whole cell with
        // its leading, and give smaller letters.
        font.lfHeight = -Scaled(design->pixelHeight, dpi);
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfQuality = CLEARTYPE_QUALITY;
        const std::wstring family = Wide(design->family);
        // Copies at most 31 characters and no terminator; the zeroed structure supplies that.
        family.copy(font.lfFaceName, LF_FACESIZE - 1);
    }
    return ::CreateFontIndirectW(&font);
}

// The window class, control style and identifier of a control of the design.
struct TControlClass {
    const wchar_t* className;
    DWORD style, exStyle;
};

std::optional<TControlClass> ControlClassOf(const TControlDesign& control) {
    switch (control.kind) {
        case TControlKind::Button:
            return TControlClass{L"BUTTON",
                                 static_cast<DWORD>(WS_TABSTOP | (control.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
                                 0};
        case TControlKind::Label:
            // SS_NOPREFIX shows an ampersand as it is instead of underlining the letter after it.
            return TControlClass{L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
        case TControlKind::PasswordField:
            // Without ES_AUTOHSCROLL the field would take only as much text as fits its width.
            return TControlClass{L"EDIT", WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case TControlKind::ProgressBar:
            return TControlClass{PROGRESS_CLASSW, 0, 0};
        case TControlKind::Picture:
        case TControlKind::Bevel:
            return std::nullopt;  // painted by the window itself
    }
    return std::nullopt;
}

int ControlId(const TControlDesign& control, int index) {
    // The dialog keys depend on these two: PressEnter looks for IDOK, and IsDialogMessageW turns
    // Escape into a command with IDCANCEL.
    if (control.isDefault) return IDOK;
    if (control.isCancel) return IDCANCEL;
    return (control.kind == TControlKind::Button ? kFirstButtonId : kFirstOtherId) + index;
}

}  // namespace

bool IsPushButton(HWND control) {
    wchar_t name[16] = {};
    ::GetClassNameW(control, name, 16);
    if (::lstrcmpiW(name, L"Button") != 0) return false;
    // Check boxes, radio buttons and group boxes are of class Button too. The type is a number in
    // the low bits, not a set of flags, and BS_PUSHBUTTON is 0, so it has to be masked out and
    // compared whole.
    const LONG_PTR type = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// --- TWindow.

TWindow::~TWindow() {
    // WM_NCDESTROY sets FHandle to null, so a window that is already gone is not destroyed a
    // second time.
    if (FHandle) ::DestroyWindow(FHandle);
}

TWindow* TWindow::Of(HWND window) {
    // Only the windows made by Create carry the property; a control inside one gives null.
    return window ? static_cast<TWindow*>(::GetPropW(window, kObjectProperty)) : nullptr;
}

void TWindow::Create(const wchar_t* className, DWORD style, DWORD exStyle, HWND owner, const std::wstring& title) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Asks whether the class is registered already: windows of the same class name share one
    // registration.
    if (!::GetClassInfoExW(instance, className, &windowClass)) {
        windowClass = WNDCLASSEXW{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hIcon = ProgramIcon(SM_CXICON);
        windowClass.hIconSm = ProgramIcon(SM_CXSMICON);
        // A system colour is given as its index plus one, so that index 0 is not taken for no
        // brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = className;
        ::RegisterClassExW(&windowClass);
    }
    ::CreateWindowExW(exStyle, className, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                      instance, this);
    // Focus rectangles and the mnemonics' underlines always shown.
    if (FHandle) ::SendMessageW(FHandle, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

LRESULT CALLBACK TWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object arrives with this message, sent from within CreateWindowExW, so FHandle is set
    // before that call returns. Messages sent still earlier find no property and get the default
    // handling.
    if (message == WM_NCCREATE) {
        auto* object = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        object->FHandle = window;
        ::SetPropW(window, kObjectProperty, object);
    }
    TWindow* object = Of(window);
    if (!object) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kObjectProperty);
        // This is the window's last message. The link is cut in both directions, so nothing
        // reaches the object through a dead window, and OnMessage does not see this message.
        object->FHandle = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return object->OnMessage(message, wParam, lParam);
}

LRESULT TWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) {
        // The control that had the focus gets it back with the window, the
        // first control that takes it when none had it yet.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            // Focus on the window itself or elsewhere leaves the earlier choice standing.
            if (focus && ::IsChild(FHandle, focus)) FFocus = focus;
            return 0;
        }
        HWND focus = FFocus;
        // The control may have been hidden, disabled or destroyed since it was noted; IsChild also
        // rules out a handle that now belongs to another window. If no control can take the focus,
        // the window gets it, so that keys still arrive.
        if (!focus || !::IsWindow(focus) || !::IsChild(FHandle, focus) || !::IsWindowEnabled(focus) ||
            !::IsWindowVisible(focus))
            focus = ::GetNextDlgTabItem(FHandle, nullptr, FALSE);
        ::SetFocus(focus ? focus : FHandle);
        return 0;
    }
    return ::DefWindowProcW(FHandle, message, wParam, lParam);
}

bool TWindow::TranslateKeys(MSG& message) {
    // Enter is taken before IsDialogMessageW sees it, so the virtual PressEnter decides what it
    // does; TProgressWindow overrides it to do nothing.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        PressEnter();
        return true;
    }
    return ::IsDialogMessageW(FHandle, &message) != FALSE;
}

void TWindow::PressEnter() {
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(FHandle, focus) && IsPushButton(focus)) {
        Press(focus);
        return;
    }
    // With no control numbered IDOK, Enter does nothing, yet TranslateKeys still counts it as
    // taken.
    if (const HWND ok = ::GetDlgItem(FHandle, IDOK)) Press(ok);
}

void TWindow::FocusOn(HWND control) {
    // Noted even while another window is active, for WM_ACTIVATE to use. Given the window's own
    // handle, the next activation fails the IsChild test and picks the first control that takes
    // the focus.
    FFocus = control;
    // Only in the active window: the focus would activate this one over another.
    if (::GetActiveWindow() == FHandle) ::SetFocus(control);
}

void TWindow::Press(HWND button) {
    // A command sent directly skips the checks a mouse click meets; without this line Enter would
    // still work a disabled OK.
    if (!::IsWindowEnabled(button) || !::IsWindowVisible(button)) return;
    ::SendMessageW(FHandle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// --- TDesignedWindow.

struct TDesignedWindow::TPlaced {
    const TControlDesign* design;
    HWND window;  // null for what the window paints itself
    // The device place is derived from this one each time, so rounding does not add up over
    // several DPI changes.
    TRect logical;
    // Borrowed from FFonts and replaced by MakeFonts.
    HFONT font = nullptr;
};

// Owns one GDI font and deletes it at the end. Copying is ruled out because two owners would
// delete the same handle.
struct TDesignedWindow::TFont {
    HFONT handle;
    explicit TFont(HFONT font) : handle(font) {}
    ~TFont() { ::DeleteObject(handle); }
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
};

// The design is kept by reference and TPlaced points into its controls, so it must outlive the
// window and its list must not change. No window exists yet after this constructor.
TDesignedWindow::TDesignedWindow(const TWindowDesign& design) : FDesign(design), FClient(design.client) {}

// Destroying the window here and not in the base destructor also lets the messages this causes
// reach TDesignedWindow::OnMessage while its members still exist.
TDesignedWindow::~TDesignedWindow() {
    // The controls go before the fonts they show.
    if (Handle()) ::DestroyWindow(Handle());
    ForgetBackground();
}

void TDesignedWindow::CreateDesigned(DWORD style, DWORD exStyle, HWND owner, const TPoint* corner) {
    FStyle = style;
    FExStyle = exStyle;
    Create(Wide(FDesign.name).c_str(), style, exStyle, owner, Wide(FDesign.caption));
    if (!Handle()) return;
    if (corner) ::SetWindowPos(Handle(), nullptr, corner->x, corner->y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    // Read after the move to `corner`, since the DPI can depend on the monitor the window stands
    // on. The fonts, places and client size below are all computed from it.
    FDpi = WindowDpi(Handle());
    int index = 0;
    for (const TControlDesign& control : FDesign.controls) {
        HWND window = nullptr;
        if (const auto kind = ControlClassOf(control)) {
            window = ::CreateWindowExW(kind->exStyle, kind->className, Wide(control.caption).c_str(),
                                       WS_CHILD | WS_VISIBLE | kind->style, 0, 0, 0, 0, Handle(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control, index))),
                                       ::GetModuleHandleW(nullptr), nullptr);
            if (control.kind == TControlKind::PasswordField) ::SendMessageW(window, EM_SETPASSWORDCHAR, L'X', 0);
            // The range is in percent, so TProgressWindow can send its view's percent as the
            // position.
            if (control.kind == TControlKind::ProgressBar) ::SendMessageW(window, PBM_SETRANGE32, 0, 100);
        }
        // Pictures and the bevel are listed as well, with a null window: Find knows them by name,
        // and Paint draws them in the design's order.
        FControls.push_back(TPlaced{&control, window, control.bounds});
        ++index;
    }
    MakeFonts();
    ApplyPlaces();
    SetClientSize(FClient);
}

const TDesignedWindow::TPlaced* TDesignedWindow::Find(std::string_view name) const {
    for (const TPlaced& placed : FControls)
        if (name == placed.design->name) return &placed;
    return nullptr;
}

TDesignedWindow::TPlaced* TDesignedWindow::Find(std::string_view name) {
    // as_const selects the const overload; without it this function would call itself without end.
    return const_cast<TPlaced*>(std::as_const(*this).Find(name));
}

HWND TDesignedWindow::Control(std::string_view name) const {
    const TPlaced* placed = Find(name);
    // Null for an unknown name, but also for a picture or bevel, which has no window.
    return placed ? placed->window : nullptr;
}

HFONT TDesignedWindow::FontOf(std::string_view name) const {
    const TPlaced* placed = Find(name);
    return placed ? placed->font : nullptr;
}

void TDesignedWindow::MakeFonts() {
    // The old fonts stay until the controls show the new ones.
    std::vector<std::unique_ptr<TFont>> old = std::move(FFonts);
    // The move left FFonts empty, so the window's font comes to the front. Controls without a font
    // of their own share it.
    FFonts.push_back(std::make_unique<TFont>(MakeFont(FDesign.font, FDpi)));
    const HFONT windowFont = FFonts.front()->handle;
    for (TPlaced& placed : FControls) {
        placed.font = windowFont;
        if (placed.design->font) {
            FFonts.push_back(std::make_unique<TFont>(MakeFont(placed.design->font, FDpi)));
            placed.font = FFonts.back()->handle;
        }
        if (placed.window) ::SendMessageW(placed.window, WM_SETFONT, reinterpret_cast<WPARAM>(placed.font), TRUE);
    }
}

void TDesignedWindow::ApplyPlaces() {
    for (const TPlaced& placed : FControls) {
        if (!placed.window) continue;
        const TRect at = Scaled(placed.logical, FDpi);
        ::SetWindowPos(placed.window, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TDesignedWindow::PlaceControl(std::string_view name, const TRect& logical) {
    TPlaced* placed = Find(name);
    if (!placed) return;
    // Stored for painted controls too, which Paint draws at this place. ApplyPlaces uses it again
    // when the DPI changes.
    placed->logical = logical;
    if (placed->window) {
        const TRect at = Scaled(logical, FDpi);
        ::SetWindowPos(placed->window, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

TSize TDesignedWindow::FrameSize(TSize logicalClient) const {
    // Computed from the styles and FDpi, not measured on the window, so it also holds during
    // WM_DPICHANGED, when the window may not yet report the new DPI.
    const TMargins frame = FrameMargins(FStyle, FExStyle, FDpi);
    return {Scaled(logicalClient.width, FDpi) + frame.left + frame.right,
            Scaled(logicalClient.height, FDpi) + frame.top + frame.bottom};
}

void TDesignedWindow::SetClientSize(TSize logical) {
    FClient = logical;
    const TSize frame = FrameSize(logical);
    ::SetWindowPos(Handle(), nullptr, 0, 0, frame.width, frame.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A shown window grown by its content is moved only as far as it takes to stay wholly on the screen.
    if (::IsWindowVisible(Handle())) {
        const TRect now = FrameOf(Handle()), kept = KeptInside(now, WorkArea(Handle()));
        if (kept.TopLeft() != now.TopLeft()) SetFrame(Handle(), kept);
    }
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TDesignedWindow::SetLabelText(std::string_view name, const std::wstring& text) {
    const HWND label = Control(name);
    if (!label) return;
    ::SetWindowTextW(label, text.c_str());
    // The rectangle comes in screen coordinates and is mapped, as two points, into the client area
    // that is invalidated.
    RECT place{};
    ::GetWindowRect(label, &place);
    ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&place), 2);
    ::InvalidateRect(Handle(), &place, TRUE);
}

void TDesignedWindow::Paint(HDC context) const {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    ::FillRect(context, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    for (const TPlaced& placed : FControls) {
        const std::string_view name = placed.design->name;
        // Image1 covers the whole client area whatever its place in the design, while other
        // pictures are drawn at their scaled places. Controls later in the design are painted over
        // earlier ones.
        if (placed.design->kind == TControlKind::Picture && name == "Image1") {
            PaintBackground(context, client, FDpi);
        } else if (placed.design->kind == TControlKind::Picture) {
            const TRect at = Scaled(placed.logical, FDpi);
            const RECT area{at.left, at.top, at.Right(), at.Bottom()};
            PaintKey(context, area);
        } else if (placed.design->kind == TControlKind::Bevel) {
            // The bevel too follows the client area and not its design bounds, so it still runs
            // along the edge after SetClientSize.
            RECT edge = client;
            ::DrawEdge(context, &edge, EDGE_RAISED, BF_RECT);
        }
    }
}

HBRUSH TDesignedWindow::BackgroundBrush() {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    if (FBackground && FBackgroundSize.cx == client.right && FBackgroundSize.cy == client.bottom) return FBackground;
    ForgetBackground();
    const HDC screen = ::GetDC(Handle());
    const HDC aside = ::CreateCompatibleDC(screen);
    // Made for `screen`, because a new memory context holds a monochrome bitmap and would pass
    // that format on. The minimum of 1 matters for an empty client area: a size of 0 would also
    // give a monochrome bitmap.
    const HBITMAP picture = ::CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    const HGDIOBJ old = ::SelectObject(aside, picture);
    Paint(aside);
    ::SelectObject(aside, old);
    ::DeleteDC(aside);
    ::ReleaseDC(Handle(), screen);
    // The brush has its own copy of the pixels, so the bitmap can be deleted right after.
    FBackground = ::CreatePatternBrush(picture);
    ::DeleteObject(picture);
    FBackgroundSize = {client.right, client.bottom};
    return FBackground;
}

void TDesignedWindow::ForgetBackground() {
    if (FBackground) ::DeleteObject(FBackground);
    FBackground = nullptr;
}

LRESULT TDesignedWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // all of it is painted in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
            const HDC screen = ::BeginPaint(Handle(), &paint);
            RECT client{};
            ::GetClientRect(Handle(), &client);
            // Drawn aside first, so that nothing flickers.
            const HDC aside = ::CreateCompatibleDC(screen);
            const HBITMAP picture = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
            const HGDIOBJ old = ::SelectObject(aside, picture);
            Paint(aside);
            ::BitBlt(screen, 0, 0, client.right, client.bottom, aside, 0, 0, SRCCOPY);
            ::SelectObject(aside, old);
            ::DeleteObject(picture);
            ::DeleteDC(aside);
            ::EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_PRINTCLIENT:  // a themed button draws its corners over the window's own picture
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Transparent: the control fills its background with the window's
            // picture, aligned to where the control stands.
            const auto control = reinterpret_cast<HWND>(lParam);
            const auto context = reinterpret_cast<HDC>(wParam);
            for (const TPlaced& placed : FControls)
                if (placed.window == control && placed.design->textColour)
                    ::SetTextColor(context, ColourOf(placed.design->textColour));
            ::SetBkMode(context, TRANSPARENT);
            // A label at 40, 12 gets the brush origin -40, -12, so its own pixel 0, 0 shows the
            // picture's pixel 40, 12 and no seam appears at its edge.
            POINT corner{0, 0};
            ::MapWindowPoints(control, Handle(), &corner, 1);
            ::SetBrushOrgEx(context, -corner.x, -corner.y, nullptr);
            // The brush stays the window's: the control only paints with it, and ForgetBackground
            // deletes it.
            return reinterpret_cast<LRESULT>(BackgroundBrush());
        }
        case WM_SIZE:
            ForgetBackground();
            break;
        case WM_DPICHANGED: {
            // The new DPI comes with the message, which the system also sends
            // before the window reports it.
            FDpi = LOWORD(wParam);
            MakeFonts();
            ApplyPlaces();
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Only the suggested corner is used. The size comes from the logical client area, so
            // the controls keep exactly the room they were laid out for.
            const TSize frame = FrameSize(FClient);
            ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, frame.width, frame.height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            // Called when the fonts and places already follow the new DPI, as TProgressWindow
            // measures its label with the new font here and may change the client size again.
            Rescaled();
            ::InvalidateRect(Handle(), nullptr, TRUE);
            return 0;
        }
        default:
            break;
    }
    return TWindow::OnMessage(message, wParam, lParam);
}

}  // namespace norvane::win32
