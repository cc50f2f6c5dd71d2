// The application without its widgets: the handlers of both windows over one
// session, and the state of the file commands. The widgets implement
// TUserInterface and forward their events here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/session.h"

namespace norvane {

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
    // Progress of a file command on the named file; null for none.
    virtual std::unique_ptr<TFileCommandObserver> FileProgress(const std::string& fileName) = 0;
};

enum class TApplicationState { WaitingForPassword, Ready, WithoutPassword };

class TNorvaneApplication {
public:
    // `programFolder`: the folder of the program's executable, ending in "/".
    TNorvaneApplication(TUserInterface& ui, std::string programFolder);

    static constexpr const char* kTitle = "NORVANE";
    static constexpr const char* kAboutText =
        "NORVANE encrypts and decrypts one file at a time, in place, under a password.";

    TSession& Session() { return FSession; }
    TMainWindowComponents& Form1() { return FSession.Form1(); }
    TPasswordDialogComponents& PasswordDlg() { return FSession.PasswordDlg(); }
    TApplicationState State() const { return FState; }

    // Main window.
    void FormShow();
    void Button1Click();  // "Encrypt file"
    void Button2Click();  // "Decrypt file"
    void Button3Click();  // "About software"
    // Password dialog; the password is already in PasswordDlg().Password.
    void OKBtnClick();
    void CancelBtnClick();

    // Runs a handler as the event loop does: an exception that escapes is
    // shown in an error box and the program goes on.
    void RunHandler(const std::function<void()>& handler);

private:
    void FileCommand(TFileDialog& dialog, TProcessAction action, const char* doneMessage);

    TUserInterface& FUi;
    std::string FProgramFolder;
    TSession FSession;
    TApplicationState FState = TApplicationState::WaitingForPassword;
};

// The message an error box shows: a "." is added when the last character sorts
// after "."; the system's reason, when there is one, follows on a line of its own.
std::string ErrorBoxText(const std::string& message, const std::string& reason = {});

// Registers the text formats, the algorithms and the component classes, as at start-up.
void RegisterStartup();

}  // namespace norvane
