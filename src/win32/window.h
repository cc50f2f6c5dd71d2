// A top-level window of the program: its class registered once, its
// messages handed to the object, keyboard navigation as in a dialog (Tab,
// Escape for IDCANCEL, Alt and a mnemonic letter, Enter for the focused or the
// default button); and a window built from a window design, its controls at
// the design's places scaled by the monitor's DPI, scaled anew when the DPI
// changes, with the design's pictures, bevel, fonts and colours.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/window_design.h"

namespace norvane::win32 {

class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return FHandle; }
    // The program's window that `window` is, or null.
    static TWindow* Of(HWND window);
    // Runs the window's keyboard navigation on a message for it or one of its
    // controls; true when the message was taken.
    virtual bool TranslateKeys(MSG& message);

protected:
    void Create(const wchar_t* className, DWORD style, DWORD exStyle, HWND owner, const std::wstring& title);
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Enter: the focused button, else the default one (IDOK), is pressed.
    virtual void PressEnter();
    // Presses a button as a click does, when it is enabled and shown.
    void Press(HWND button);
    // Puts the keyboard focus on a control now, or when the window is next activated.
    void FocusOn(HWND control);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND FHandle = nullptr;
    HWND FFocus = nullptr;  // the control that has the focus while the window is active
};

// A window made from a design.
class TDesignedWindow : public TWindow {
public:
    explicit TDesignedWindow(const TWindowDesign& design);
    ~TDesignedWindow() override;

    const TWindowDesign& Design() const { return FDesign; }
    // The control made from the design's control of that name, or null.
    HWND Control(std::string_view name) const;
    UINT Dpi() const { return FDpi; }
    // The client area in logical pixels.
    TSize ClientSize() const { return FClient; }

protected:
    // Creates the window with its controls, its client area the design's, its
    // frame's corner at `corner` (device pixels; none: where the system puts it).
    void CreateDesigned(DWORD style, DWORD exStyle, HWND owner, const TPoint* corner = nullptr);
    // Moves a control to a place in logical pixels, kept there when the DPI changes.
    void PlaceControl(std::string_view name, const TRect& logical);
    // Makes the client area that size in logical pixels, the frame's corner kept.
    void SetClientSize(TSize logical);
    // The frame the window has for a client area of that size at its DPI.
    TSize FrameSize(TSize logicalClient) const;
    // The font a control shows its text in.
    HFONT FontOf(std::string_view name) const;
    // Sets a label's text and repaints what lies under it (labels are transparent).
    void SetLabelText(std::string_view name, const std::wstring& text);
    // After the DPI changed and every control was scaled again.
    virtual void Rescaled() {}
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct TPlaced;
    struct TFont;
    const TPlaced* Find(std::string_view name) const;
    TPlaced* Find(std::string_view name);
    void MakeFonts();
    void ApplyPlaces();
    void Paint(HDC context) const;
    // The window's own picture as a brush, for the controls that show it
    // through (labels, the corners of buttons); made again when the size changes.
    HBRUSH BackgroundBrush();
    void ForgetBackground();

    const TWindowDesign& FDesign;
    UINT FDpi = 96;
    TSize FClient;
    DWORD FStyle = 0, FExStyle = 0;
    std::vector<TPlaced> FControls;
    std::vector<std::unique_ptr<TFont>> FFonts;
    HBRUSH FBackground = nullptr;
    SIZE FBackgroundSize{};
};

// Whether the control is a push button.
bool IsPushButton(HWND control);

}  // namespace norvane::win32
