// A file command on the main window's taskbar button: its progress through
// the shell's taskbar list (normal while it runs, paused while the file is
// put back or a recovery stops, error while the box of its failure is open,
// none at the end), which can be asked only once the shell has made the
// button and says so (the registered message "TaskbarButtonCreated", sent
// again when Explorer starts anew). A long command that ends while none of
// the program's windows is active flashes the button until the window is
// brought back.
#pragma once

#include <windows.h>

#include <memory>

#include "app/desktop/user_interface.h"

namespace norvane::win32 {

// What is done to the taskbar button; the shell's taskbar list and
// FlashWindowEx, unless a test records the calls in their place.
class TTaskbarButton {
public:
    enum class TState { None, Normal, Paused, Error };
    virtual ~TTaskbarButton() = default;
    // The shell has made the button (again): its taskbar list is asked for anew.
    virtual void Created() = 0;
    // Only once Created.
    virtual void SetProgressState(TState state) = 0;
    virtual void SetProgressValue(int percent) = 0;  // of 100
    // Flashes the button until the window is activated.
    virtual void Flash() = 0;
};

// The shell's: ITaskbarList3 on `window` (nothing when the shell has none) and FlashWindowEx.
std::unique_ptr<TTaskbarButton> ShellTaskbarButton(HWND window);

class TTaskbarProgress {
public:
    explicit TTaskbarProgress(std::unique_ptr<TTaskbarButton> button);
    ~TTaskbarProgress();
    TTaskbarProgress(const TTaskbarProgress&) = delete;
    TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

    // The registered message that the shell sends once the button is made.
    static UINT ButtonCreatedMessage();
    // The button is there (again): it shows the command as it stands now.
    void ButtonCreated();
    // `windowsActive`: one of the program's windows is the active window now.
    void Show(const TCommandProgress& progress, bool windowsActive);

private:
    void ShowState();

    std::unique_ptr<TTaskbarButton> FButton;
    bool FCreated = false;
    TTaskbarButton::TState FState = TTaskbarButton::TState::None;
    int FPercent = 0;
};

}  // namespace norvane::win32
