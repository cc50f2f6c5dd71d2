// The seam between the desktop program's application layer and a front end
// (Qt on Linux, Win32 on Windows): what the application asks of the windows.
// Everything here is called on the user-interface thread, except Post, which
// the worker thread of a file command calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace norvane {

class TFileDialog;

// The answer to "which command?".
enum class TCommandChoice { Encrypt, Decrypt, Neither };

// The answer to "what of this half-done file?": go on to the command's
// complete result, put back the bytes it had before, or leave it for later.
enum class TRecoveryChoice { Finish, PutBack, Later };

// The answer to a question that a batch of files asks of each file: for this
// file only, or for it and every one after it.
enum class TEachChoice { Yes, No, YesToAll, NoToAll };

// What the progress window shows, all of it worded by the application.
struct TProgressView {
    std::string title;   // "Encrypting NAME", "Restoring NAME"
    std::string label;   // "Encrypting FILE", "Restoring FILE ..." with the whole name
    std::string bytes;   // "1.5 MiB of 64.0 MiB"
    int percent = 0;     // 0 to 100, as the bar shows and reports it
    bool canCancel = true;  // false while the file is put back, which cannot be stopped
    std::int64_t done = 0, total = 0;
};

// Where a file command stands, for the places outside the program's windows
// that show it: the taskbar button or the launcher, and a notification at its end.
enum class TCommandStage {
    Running,   // its progress window is shown
    Stopping,  // Cancel was given: the file is put back, or a recovery stops
    Failed,    // it ended in an error, whose box is shown next (Ended follows once it is closed)
    Ended,     // nothing runs: nothing is shown
};

struct TCommandProgress {
    TCommandStage stage = TCommandStage::Ended;
    // Running and Stopping: 0 to 100 of the whole command, as its progress window says.
    int percent = 0;
    // At its end: what it came to, "Encrypted - NAME" (a first line, and more
    // to say on the lines after it); "" when there is nothing to tell.
    std::string result;
    // At its end: it ran long enough that the user may have turned to
    // something else, and is told of the end when the program's windows are not active.
    bool ranLong = false;
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // --- The main window.
    // Enables or disables "Encrypt file" and "Decrypt file".
    virtual void SetFileCommandsEnabled(bool enabled) = 0;
    // Puts the keyboard focus on the named control of the main window ("Button1").
    virtual void FocusControl(const char* name) = 0;
    // Shows the note under the main window's buttons (why the file commands
    // are off and how to go on); an empty text takes it away.
    virtual void ShowNote(const std::string& text) = 0;
    // Closes the main window, which ends the program.
    virtual void EndProgram() = 0;

    // --- The password dialogs.
    // Shows PasswordDlg without blocking, or brings it forward when it is
    // shown: in front of the main window and the active window.
    virtual void ShowPasswordDialog() = 0;
    virtual void HidePasswordDialog() = 0;
    // Empties PasswordDlg's field, overwriting what it held.
    virtual void EmptyPasswordField() = 0;
    // Puts the keyboard focus on PasswordDlg's field.
    virtual void FocusPasswordField() = 0;
    // Asks for the password a second time in a small modal dialog with one
    // masked field. On OK calls `typed` with the field's text (UTF-16, as the
    // field holds it, so that no copy is left behind) and gives true; false
    // when the user cancelled. The front end wipes the field afterwards.
    virtual bool AskPasswordAgain(const std::function<void(std::u16string_view typed)>& typed) = 0;

    // --- Boxes and file dialogs, each modal and captioned "NORVANE".
    // Shows the dialog as its Kind says; on confirm stores the chosen name in FileName and gives true.
    virtual bool ExecuteFileDialog(TFileDialog& dialog) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The About box: a message box with the program's icon and an OK button.
    virtual void ShowAbout(const std::string& text) { ShowMessage(text); }
    // An error box.
    virtual void ShowError(const std::string& text) = 0;
    // A question with Yes and No, No the default; true for Yes. A question
    // dismissed by DismissQuestion or CloseBoxes answers No.
    virtual bool Ask(const std::string& question) = 0;
    // A question with "Encrypt", "Decrypt" and "Cancel", Cancel the default.
    virtual TCommandChoice AskCommand(const std::string& question) = 0;
    // A question with "Finish", "Put back as it was" and "Later" (Alt and the
    // first letter of each), Later the default and the answer to Escape.
    virtual TRecoveryChoice AskRecovery(const std::string& question) = 0;
    // A question asked of each file of a batch in turn, with "Yes", "Yes to
    // all", "No" and "No to all", No the default and the answer to Escape
    // (and to DismissQuestion or CloseBoxes).
    virtual TEachChoice AskEach(const std::string& question) = 0;
    // Takes away the question that Ask shows now, if any, as if answered No.
    virtual void DismissQuestion() = 0;
    // Closes every box and dialog that is open (questions, messages, About,
    // the file dialogs, the second password entry), each as if cancelled.
    virtual void CloseBoxes() = 0;

    // --- The event loop, for a file command that runs on a worker thread.
    // Runs `call` on the user-interface thread soon, in the order posted. Called from any thread.
    virtual void Post(std::function<void()> call) = 0;
    // Runs `call` once on the user-interface thread after `milliseconds`,
    // unless StopTimer comes first. One timer: a new start replaces it.
    virtual void StartTimer(int milliseconds, std::function<void()> call) = 0;
    virtual void StopTimer() = 0;
    // Runs the event loop (the windows stay usable) until QuitEventLoop, or
    // until the program is told to quit. Not nested in itself.
    virtual void RunEventLoop() = 0;
    virtual void QuitEventLoop() = 0;

    // --- The progress window of a file command.
    // Shows it, placed on the screen clear of the main window; its Cancel
    // (Escape, a click, the close box) runs TNorvaneApplication::ProgressCancelClick.
    virtual void ShowProgress(const TProgressView& view) = 0;
    // Shows the new state; without Cancel the focus is on the window itself.
    virtual void UpdateProgress(const TProgressView& view) = 0;
    // Brings the progress window, while it is shown, in front with the keyboard.
    virtual void ActivateProgress() = 0;
    virtual void HideProgress() = 0;
    // Where the command stands, each time that changes, and at its end;
    // the same state is not told twice running.
    virtual void ShowCommandProgress(const TCommandProgress& progress) = 0;
};

}  // namespace norvane
