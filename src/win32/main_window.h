// Form1 on Windows: the main window with its three commands, built from its
// design. It implements the application's user-interface seam over Win32:
// the boxes, the event loop and timer of a file command, the progress window,
// the note and the way back to the password dialog (Ctrl+P and the context
// menu); it forwards clicks, drops and the end of the session to the application.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/desktop/application.h"
#include "win32/event_loop.h"
#include "win32/password_dialog.h"
#include "win32/progress_window.h"
#include "win32/taskbar_progress.h"
#include "win32/window.h"

namespace norvane::win32 {

class TForm1 : public TDesignedWindow, public TUserInterface {
public:
    // File dialogs open in `startFolder` (the user's profile folder) until a
    // file is chosen in them. `slot`: which run of the program this is
    // (TInstanceSlot), its window set apart from the other runs' by that many steps.
    explicit TForm1(const std::string& startFolder, int slot = 0);
    ~TForm1() override;

    TNorvaneApplication& Application() { return *FApplication; }
    // Shows the window at its layout's place and runs FormShow.
    void Start();

    // TUserInterface.
    void SetFileCommandsEnabled(bool enabled) override;
    void FocusControl(const char* name) override;
    void ShowNote(const std::string& text) override;
    void EndProgram() override;
    void ShowPasswordDialog() override;
    void HidePasswordDialog() override;
    void EmptyPasswordField() override;
    void FocusPasswordField() override;
    bool AskPasswordAgain(const std::function<void(std::u16string_view)>& typed) override;
    bool ExecuteFileDialog(TFileDialog& dialog) override;
    void ShowMessage(const std::string& text) override;
    void ShowAbout(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Ask(const std::string& question) override;
    TCommandChoice AskCommand(const std::string& question) override;
    TRecoveryChoice AskRecovery(const std::string& question) override;
    TEachChoice AskEach(const std::string& question) override;
    void DismissQuestion() override;
    void CloseBoxes() override;
    void Post(std::function<void()> call) override;
    void StartTimer(int milliseconds, std::function<void()> call) override;
    void StopTimer() override;
    void RunEventLoop() override;
    void QuitEventLoop() override;
    void ShowProgress(const TProgressView& view) override;
    void UpdateProgress(const TProgressView& view) override;
    void ActivateProgress() override;
    void HideProgress() override;
    void ShowCommandProgress(const TCommandProgress& progress) override;

    bool TranslateKeys(MSG& message) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Rescaled() override;

private:
    // Runs a handler of the application as the event loop does.
    void Run(const std::function<void()>& handler);
    // Sizes the window for its title and note, the buttons' column centred.
    void Arrange();
    // The window a box stands in front of: the active one of the program.
    HWND BoxOwner() const;
    // Files dropped on a target: taken from the system at once, handled once the drop has ended.
    void Dropped(TDropTarget target, HDROP drop);
    void ShowContextMenu(LPARAM at);
    // The end of the session: log-off or shut-down.
    LRESULT EndSession(bool ending);
    static LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR self);

    TEventLoop FLoop;
    std::unique_ptr<TNorvaneApplication> FApplication;
    std::unique_ptr<TPasswordDlg> FPasswordDlg;
    std::unique_ptr<TProgressWindow> FProgress;
    std::unique_ptr<TTaskbarProgress> FTaskbar;
    std::wstring FNote;
    bool FLoopQuit = false;
    bool FBlockingEnd = false;  // the end of the session is held while a file is put back
};

}  // namespace norvane::win32
