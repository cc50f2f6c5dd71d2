// The desktop program without its widgets: the handlers of its windows over
// one session, the state of the file commands and every rule the windows
// follow. A front end (src/qt/, src/win32/) creates the widgets from the
// window designs (window_design.h), implements TUserInterface and forwards
// its events to the handlers here, each through RunHandler.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/content_guard.h"
#include "app/content_survey.h"
#include "app/desktop/command_line.h"
#include "app/desktop/file_batch.h"
#include "app/desktop/file_command_run.h"
#include "app/desktop/user_interface.h"
#include "norvane/app/session.h"
#include "norvane/version.h"

namespace norvane {

enum class TApplicationState { WaitingForPassword, Ready, WithoutPassword };

// Where items were dropped: on "Encrypt file", on "Decrypt file", or on the
// main window outside them.
enum class TDropTarget { Button1, Button2, Form };

// The file command's pass over a file; the session's in-place transformation
// unless a test puts another in its place.
using TFileTransform = std::function<TFileCommandResult(TSession& session, const std::string& name,
                                                        TProcessAction action, TFileCommandObserver* observer)>;

class TNorvaneApplication {
public:
    // `startFolder`: where a file dialog opens while it has no folder of its
    // own yet, ending in "/" (the user's home folder).
    TNorvaneApplication(TUserInterface& ui, std::string startFolder);
    ~TNorvaneApplication();

    static constexpr const char* kTitle = "NORVANE";
    static constexpr const char* kAboutText =
        "NORVANE " NORVANE_VERSION "\n\n"
        "NORVANE encrypts and decrypts one file at a time, in place, under a password.";
    // Shown in the About box under the about text, beside the program's icon.
    static constexpr const char* kCopyright = "Copyright (c) 2026 The NORVANE developers";
    static constexpr const char* kLicence = "Under the MIT License: free to use, change and pass on, with this notice kept.";
    // The main window's note after the password dialog was cancelled.
    static constexpr const char* kNoPasswordNote =
        "No password was entered, so Encrypt and Decrypt are off. To enter it, press Ctrl+P or right-click here.";
    static constexpr const char* kEmptyPasswordQuestion =
        "The password is empty. A file encrypted under an empty password can be decrypted by anyone.\n"
        "Use the empty password?";
    // Asked when the second entry differs from the first: Yes brings the
    // password dialog back for a new password.
    static constexpr const char* kPasswordMismatch =
        "The two passwords differ. Nothing was encrypted.\n"
        "Enter a new password? With No the first one stays: encrypt the file again and type the same password "
        "as at the start.";

    // The session of the password in use; a new password starts a new one.
    TSession& Session() { return *FSession; }
    TMainWindowComponents& Form1() { return FSession->Form1(); }
    TPasswordDialogComponents& PasswordDlg() { return FSession->PasswordDlg(); }
    TApplicationState State() const { return FState; }
    // A file command is under way: nothing else touches the session meanwhile.
    bool Busy() const { return FBusy; }
    void SetFileTransform(TFileTransform transform) { FTransform = std::move(transform); }
    // A file command that runs this long is a long one: its end is told
    // outside the windows too (TCommandProgress::ranLong), for a user who
    // turned to something else meanwhile.
    static constexpr std::chrono::milliseconds kLongCommand{5000};
    void SetLongCommand(std::chrono::milliseconds after) { FLongCommand = after; }

    // --- The main window. FormShow runs once, when the window first becomes visible.
    void FormShow();
    // The main window became the active window (restored, clicked) while no
    // box of the program is open: an open password dialog is brought in
    // front of it, so that the keyboard stays in the dialog.
    void FormActivate();
    void Button1Click();  // "Encrypt file"
    void Button2Click();  // "Decrypt file"
    void Button3Click();  // "About software"

    // Whether items dragged over the target may be dropped there now: the
    // file commands are enabled (a password, no command running).
    bool AcceptsDrop(TDropTarget target) const;
    bool AcceptsDrops() const { return AcceptsDrop(TDropTarget::Form); }
    // Items dropped on the target: each a local file name, or none for an
    // item that is not a local file. On a command, one file runs the command
    // on it as if chosen in its dialog; on the window, one file is opened
    // (OpenFile). Anything else is refused with a message.
    void Drop(TDropTarget target, const std::vector<std::optional<std::string>>& items);
    void Button1Drop(const std::vector<std::optional<std::string>>& items) { Drop(TDropTarget::Button1, items); }
    void Button2Drop(const std::vector<std::optional<std::string>>& items) { Drop(TDropTarget::Button2, items); }
    void FormDrop(const std::vector<std::optional<std::string>>& items) { Drop(TDropTarget::Form, items); }

    // "Open with": the file named on the command line, opened once the
    // password is confirmed, also when it is entered after a Cancel. A name
    // that no command could open is said so at FormShow, before the password.
    void SetFileToOpen(std::string name) { FFileToOpen = std::move(name); }
    // `norvane --encrypt FILE...`, `--decrypt FILE...`: the command on each
    // file in turn once the password is confirmed (and, to encrypt, entered
    // a second time, once for all of them). The guard asks of each file with
    // "Yes to all" and "No to all"; one progress window counts the files; a
    // file that cannot be rewritten (one with a journal among them) is
    // refused and the next one goes on; Cancel puts back the file under way
    // and leaves the rest untouched; one summary box at the end. One file
    // alone is the command as if chosen in its dialog, with its own boxes.
    // Several files without a command: which command is asked once for all.
    void SetFilesToRun(std::optional<TProcessAction> action, std::vector<std::string> names);
    // Files sent while the program runs (another start of it): they join a
    // batch of the same command that runs now, or run as SetFilesToRun
    // would once nothing else runs and the password is in.
    void QueueFiles(std::optional<TProcessAction> action, std::vector<std::string> names);
    bool RunningBatch() const { return FBatch != nullptr; }
    // Files that a later start sends (instance_queue.h): taken when they can
    // join a batch of the same command, the one under way or the one that
    // waits for the password; false otherwise, and the later start opens a
    // window of its own. Only queues them: it waits for nothing.
    bool TakeFiles(TProcessAction action, const std::vector<std::string>& names);
    // What was wrong before the windows opened (the settings file), shown in
    // an error box when the main window first shows, before the password
    // dialog: a program started from a menu has no standard error to say it on.
    void SetStartupProblem(std::string text) { FStartupProblem = std::move(text); }
    // Says what the file looks like under the password and offers the command
    // that makes sense: Decrypt for a file encrypted under it, Encrypt for one
    // that is not encrypted; asks which when it cannot tell.
    void OpenFile(const std::string& name);

    // Whether the main window may close now. During a file command it asks
    // whether to cancel, once however many requests come while the question
    // is open; No keeps the command running. Yes cancels it and gives the
    // progress window the keyboard; the program ends once the file is
    // restored, and the main window opens nothing meanwhile. The question
    // goes away by itself when the command ends meanwhile.
    bool CloseQuery();
    // Another program asks the program to close, each of its windows in
    // turn (on Windows, a task manager or `taskkill` without /f): as the
    // main window's close box, the program ends now or CloseQuery asks.
    void CloseRequested();
    // The system asks the program to end (a signal at logout or shutdown,
    // the session ending): it ends without waiting for anyone. Open boxes are
    // closed, a running command is cancelled and its file put back first, and
    // nothing more is shown.
    void EndRequested();
    bool Ending() const { return FEnding; }

    // --- The password dialog.
    // OK with the field's text as the toolkit holds it (UTF-16): converts it
    // to its Windows-1252 bytes in wiping memory, refusing a character outside
    // the code page; asks before taking an empty password; then runs OKBtnClick.
    // Gives the text the field shows from then on (the chain's first digest),
    // or none when the password was not taken and the dialog stays.
    std::optional<SecureString> PasswordEntered(std::u16string_view typed);
    // The key chain on the password already in PasswordDlg().Password.
    void OKBtnClick();
    // Cancel, Escape and the close box. The password in use, if any, stays;
    // without one the file commands stay off and the main window says why
    // and how to go on.
    void CancelBtnClick();
    // Whether the password dialog may come back (the context menu entry and
    // the shortcut): it is not shown, and no command runs.
    bool CanEnterPassword() const;
    // Shows the password dialog again, its field empty and with the keyboard;
    // the file commands are off until it is answered. OK there runs the key
    // chain of a new session, as at the start of the program.
    void EnterPasswordClick();

    // --- Half-done files: a rewrite stopped by force (the program killed, the
    // power gone) leaves the file's journal, which tells every byte's side.
    // Each is offered when the password is confirmed (the journals in the
    // user's state folder) and when the file is chosen, dropped or opened:
    // Finish, Put back as it was, or Later (nothing is touched). The work
    // runs as a file command does, with the progress window; Cancel stops it
    // where it is, still recoverable. A password that is not the journal's,
    // and a sector that matches neither side, are said so. Gives the names of
    // the files offered.
    std::vector<std::string> OfferPendingRecoveries();
    // Whether `name` has a journal; when it does, the offer was made (and answered).
    bool OfferedRecovery(const std::string& name);

    // --- The progress window's Cancel (Escape, a click, the close box).
    void ProgressCancelClick();

    // Runs a handler as the event loop does: an exception that escapes is
    // shown in an error box and the program goes on.
    void RunHandler(const std::function<void()>& handler);

private:
    struct TBusy;
    // Asks what to do with the half-done `name` whose journal is `journal`, and does it.
    // `moved`: the journal came with the file from another place (see FindJournalOfFile).
    void OfferRecovery(const std::string& name, const std::string& journal, bool moved = false);
    void Recover(const std::string& name, const std::string& journal, bool moved, bool finish, TProcessAction action);
    void FileCommand(TFileDialog& dialog, TProcessAction action, const std::string* dropped = nullptr);
    // Runs the work as `run` does; a failure is told outside the windows
    // (`notDone` the first line of what it says) before it goes on to its box.
    TFileCommandResult ExecRun(TFileCommandRun& run, const TFileCommandWork& work, const std::string& notDone);
    // Tells the places outside the windows that the command ended, and what it came to.
    void TellEnd(TCommandStage stage, std::string result, std::chrono::steady_clock::duration took);
    // The one file a drop names, or none after the refusal was shown (or while drops are not taken).
    std::optional<std::string> DroppedFile(const std::vector<std::optional<std::string>>& items);
    // The second entry of the password before the first file is encrypted:
    // true once the two entries gave the same key text.
    bool PasswordConfirmedAgain();
    // Runs the files given to SetFilesToRun, if any, now that nothing else runs.
    void RunFilesToRun();
    void RunBatch(TProcessAction action, std::vector<std::string> names);
    // One file of the batch, its outcome told to FBatch; false when the batch is to stop.
    void RunBatchFile(const std::string& name, bool& windowShown);
    // Whether the file command could open the file; when not, the reason is
    // shown in an error box as the command would show it.
    bool FileCanBeRewritten(const std::string& name);
    // The guard: whether the user wants the command although it would undo
    // what the file holds. True when the guard has no objection.
    bool GuardAllows(const std::string& name, TProcessAction action);
    // The system's recogniser, or null when it cannot work (nothing is then stopped).
    TContentRecogniser* Recogniser();
    // The survey of the named file beyond its first bytes' reading; none when
    // nothing can be recognised or the file cannot be read.
    std::optional<TFileSurvey> Survey(const std::string& name, const TContentReading& reading);
    // The boxes, none once the program is ending.
    void Message(const std::string& text);
    void Error(const std::string& text);
    bool Question(const std::string& text);
    void SetFileCommandsEnabled(bool enabled);
    // Shows the password dialog afresh: nothing typed before is left in its
    // field, and what is typed next goes into it.
    void ShowPasswordDialog();
    // A session as the layouts load it, for the key chain of a new password,
    // keeping what the user set: the kept key stream's size and the folders
    // the file dialogs open in.
    void RenewSession();

    TUserInterface& FUi;
    std::string FStartFolder;
    std::unique_ptr<TSession> FSession;
    TFileTransform FTransform;
    TApplicationState FState = TApplicationState::WaitingForPassword;
    bool FFormShown = false;
    bool FPasswordDialogOpen = false;
    bool FBusy = false;
    std::string FBusyFile;
    TFileCommandRun* FRun = nullptr;   // the command under way
    bool FRecovering = false;          // it is a recovery of a half-done file
    bool FAskingToClose = false;       // the close question is open
    bool FEndAfterCommand = false;
    bool FEnding = false;              // the system asked the program to end
    bool FPasswordConfirmedAgain = false;
    std::string FFileToOpen;
    struct TFilesToRun {
        std::optional<TProcessAction> action;
        std::vector<std::string> names;
    };
    std::vector<TFilesToRun> FFilesToRun;  // given, not yet run
    std::unique_ptr<TFileBatch> FBatch;    // the batch under way
    std::string FStartupProblem;  // shown once, at the first FormShow
    std::chrono::milliseconds FLongCommand = kLongCommand;
    bool FFailureTold = false;  // a failure is told outside the windows until its box is closed
};

// The command that the command line's verb names; none for Open.
std::optional<TProcessAction> CommandOfVerb(TCommandLineVerb verb);

// The message an error box shows: a "." is added when the last character sorts
// after "."; the system's reason, when there is one, follows on a line of its own.
std::string ErrorBoxText(const std::string& message, const std::string& reason = {});

// What the About box says: the about text (with the version), then the
// copyright and the licence.
std::string AboutBoxText();

// Why a drop on a file command is refused (see Drop), or empty when it names one file.
std::string DropRefusal(const std::vector<std::optional<std::string>>& items);

// A file dialog that shows names as text cannot show a name whose bytes are
// no UTF-8 (the system allows any bytes). What such a dialog says under its
// list of `folder`: the names it leaves out, and the ways to such a file;
// "" when it leaves out none (or the folder cannot be read).
std::string UnshownNamesNote(const std::string& folder);

}  // namespace norvane
