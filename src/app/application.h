// The application without its widgets: the handlers of both windows over one
// session, and the state of the file commands. The widgets implement
// TUserInterface and forward their events here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/content_guard.h"
#include "app/session.h"
#include "norvane/version.h"

namespace norvane {

// The work of a file command; the user interface runs it with an observer of its own.
using TFileCommandWork = std::function<TFileCommandResult(TFileCommandObserver* observer)>;

// The answer to "which command?".
enum class TCommandChoice { Encrypt, Decrypt, Neither };

// What the application asks of its windows.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;
    virtual void SetFileCommandsEnabled(bool enabled) = 0;
    virtual void ShowPasswordDialog() = 0;
    virtual void HidePasswordDialog() = 0;
    // Shows the dialog; on confirm stores the chosen name in FileName and gives true.
    virtual bool ExecuteFileDialog(TFileDialog& dialog) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // An error box captioned with the application's title.
    virtual void ShowError(const std::string& text) = 0;
    // A question with Yes and No, No the default; true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    // A question with "Encrypt", "Decrypt" and "Cancel", Cancel the default.
    virtual TCommandChoice AskCommand(const std::string& question) = 0;
    // Runs a file command's work on the named file and gives its result; a
    // failure of the work is raised here. The windows may run it on another
    // thread, show its progress and offer Cancel meanwhile.
    virtual TFileCommandResult RunFileCommand(const std::string& fileName, const TFileCommandWork& work) = 0;
    // Asks the running file command to stop; it restores its file first.
    virtual void CancelFileCommand() = 0;
    // Closes the main window, which ends the program.
    virtual void EndProgram() = 0;
};

enum class TApplicationState { WaitingForPassword, Ready, WithoutPassword };

// The file command's pass over a file; the session's in-place transformation
// unless a test puts another in its place.
using TFileTransform = std::function<TFileCommandResult(TSession& session, const std::string& name,
                                                        TProcessAction action, TFileCommandObserver* observer)>;

class TNorvaneApplication {
public:
    // `startFolder`: where a file dialog opens while it has no folder of its
    // own yet, ending in "/" (the user's home folder).
    TNorvaneApplication(TUserInterface& ui, std::string startFolder);

    static constexpr const char* kTitle = "NORVANE";
    static constexpr const char* kAboutText =
        "NORVANE " NORVANE_VERSION "\n\n"
        "NORVANE encrypts and decrypts one file at a time, in place, under a password.";

    TSession& Session() { return FSession; }
    TMainWindowComponents& Form1() { return FSession.Form1(); }
    TPasswordDialogComponents& PasswordDlg() { return FSession.PasswordDlg(); }
    TApplicationState State() const { return FState; }
    // A file command is under way: nothing else touches the session meanwhile.
    bool Busy() const { return FBusy; }
    void SetFileTransform(TFileTransform transform) { FTransform = std::move(transform); }

    // Main window. FormShow runs once, when the window first becomes visible.
    void FormShow();
    void Button1Click();  // "Encrypt file"
    void Button2Click();  // "Decrypt file"
    void Button3Click();  // "About software"
    // Items dropped on Button1 or Button2: each a local file name, or none for
    // an item that is not a local file. One file runs the command on it as if
    // chosen in the command's dialog; anything else is refused with a message.
    bool AcceptsDrops() const { return FState == TApplicationState::Ready && !FBusy; }
    void Button1Drop(const std::vector<std::optional<std::string>>& items);
    void Button2Drop(const std::vector<std::optional<std::string>>& items);
    // Items dropped on the main window outside its buttons: one file is
    // opened (OpenFile), as a file named on the command line.
    void FormDrop(const std::vector<std::optional<std::string>>& items);
    // "Open with": the file named on the command line, opened once the
    // password is confirmed (forgotten when it is not).
    void SetFileToOpen(std::string name) { FFileToOpen = std::move(name); }
    // Says what the file looks like under the password and offers the command
    // that makes sense: Decrypt for a file encrypted under it, Encrypt for one
    // that is not encrypted; asks which when it cannot tell.
    void OpenFile(const std::string& name);

    // Whether the main window may close now. During a file command it asks
    // whether to cancel; if so the file is restored and the program ends then.
    bool CloseQuery();
    // The system asks the program to end (a signal at logout or shutdown): as
    // closing the main window, without asking: a running command is cancelled
    // and its file put back first.
    void EndRequested();
    // Password dialog; the password is already in PasswordDlg().Password.
    void OKBtnClick();
    void CancelBtnClick();

    // Runs a handler as the event loop does: an exception that escapes is
    // shown in an error box and the program goes on.
    void RunHandler(const std::function<void()>& handler);

private:
    void FileCommand(TFileDialog& dialog, TProcessAction action, const char* doneMessage,
                     const std::string* dropped = nullptr);
    // The one file a drop names, or none after the refusal was shown (or while drops are not taken).
    std::optional<std::string> DroppedFile(const std::vector<std::optional<std::string>>& items);

    // The guard: whether the user wants the command although it would undo
    // what the file holds. True when the guard has no objection.
    bool GuardAllows(const std::string& name, TProcessAction action);
    // The system's recogniser, or null when it cannot work (nothing is then stopped).
    TContentRecogniser* Recogniser();

    TUserInterface& FUi;
    std::string FStartFolder;
    TSession FSession;
    TFileTransform FTransform;
    TApplicationState FState = TApplicationState::WaitingForPassword;
    bool FFormShown = false;
    bool FBusy = false;
    std::string FBusyFile;
    bool FEndAfterCommand = false;
    std::string FFileToOpen;
};

// The message an error box shows: a "." is added when the last character sorts
// after "."; the system's reason, when there is one, follows on a line of its own.
std::string ErrorBoxText(const std::string& message, const std::string& reason = {});

// Why a drop on a file command is refused (see Button1Drop), or empty when it
// names one file.
std::string DropRefusal(const std::vector<std::optional<std::string>>& items);

// Registers the text formats, the algorithms and the component classes, as at start-up.
void RegisterStartup();

}  // namespace norvane
