// The modal boxes of the desktop program on Windows, each captioned "NORVANE":
// messages, errors and questions (MessageBoxW), the question which command
// (a task dialog with its own buttons), and the file dialogs (comdlg32, open
// or save as the dialog's Kind says). Boxes of the program's thread can be
// taken away as if cancelled, and the question as if answered No.
#pragma once

#include <windows.h>

#include <string>

#include "norvane/app/app_components.h"
#include "app/desktop/user_interface.h"

namespace norvane::win32 {

// On OK stores the chosen name (UTF-8) in dialog.FileName and gives true.
bool ExecuteFileDialog(HWND owner, TFileDialog& dialog);
void ShowMessageBox(HWND owner, const std::string& text);
void ShowErrorBox(HWND owner, const std::string& text);
// A message box with the program's icon.
void ShowAboutBox(HWND owner, const std::string& text);
// From now on each box this thread opens over `window` (its owner) opens
// beside it, not over it, both on the screen; null: as the system places them.
void PlaceBoxesBeside(HWND window);
// Yes and No, No the default; true for Yes.
bool AskYesNo(HWND owner, const std::string& question);
// "Encrypt", "Decrypt" and "Cancel", Cancel the default.
TCommandChoice AskEncryptOrDecrypt(HWND owner, const std::string& question);
// "Finish", "Put back as it was" and "Later", Later the default.
TRecoveryChoice AskFinishOrPutBack(HWND owner, const std::string& question);
// "Yes", "Yes to all", "No" and "No to all", No the default.
TEachChoice AskEachYesNo(HWND owner, const std::string& question);
// Ends the Yes/No question that is open, as if answered No.
void DismissYesNo();
// Ends every system dialog of this thread that is open (boxes, file dialogs),
// each as if cancelled.
void CancelSystemDialogs();

}  // namespace norvane::win32
