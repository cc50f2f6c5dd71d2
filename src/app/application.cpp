// The handlers of the two windows and the start-up registration.
#include "app/application.h"

#include "core/string_format.h"
#include "managers/algorithm_registry.h"
#include "managers/component_classes.h"

namespace norvane {

void RegisterStartup() {
    RegisterStandardStringFormats();
    RegisterStandardAlgorithms();
    RegisterManagerComponentClasses();
    RegisterApplicationComponentClasses();
}

std::string ErrorBoxText(const std::string& message, const std::string& reason) {
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += ".";
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

TNorvaneApplication::TNorvaneApplication(TUserInterface& ui, std::string programFolder)
    : FUi(ui), FProgramFolder(std::move(programFolder)) {}

void TNorvaneApplication::FormShow() {
    FUi.SetFileCommandsEnabled(false);
    FUi.ShowPasswordDialog();
}

void TNorvaneApplication::OKBtnClick() {
    FUi.SetFileCommandsEnabled(true);
    FState = TApplicationState::Ready;
    const SecureString password = PasswordDlg().Password.Text();
    FSession.ConfirmPassword(password);
    FUi.HidePasswordDialog();
}

void TNorvaneApplication::CancelBtnClick() {
    FUi.SetFileCommandsEnabled(false);
    FState = TApplicationState::WithoutPassword;
    FUi.HidePasswordDialog();
}

void TNorvaneApplication::Button1Click() {
    FileCommand(Form1().OpenDialog1, actEncipher, "Encrypted - ");
}

void TNorvaneApplication::Button2Click() {
    FileCommand(Form1().SaveDialog1, actDecipher, "Decrypted - ");
}

void TNorvaneApplication::Button3Click() {
    FUi.ShowMessage(kAboutText);
}

void TNorvaneApplication::FileCommand(TFileDialog& dialog, TProcessAction action, const char* doneMessage) {
    const bool confirmed = FUi.ExecuteFileDialog(dialog);
    if (confirmed) dialog.InitialDir = FolderOf(dialog.FileName);
    if (dialog.InitialDir.empty()) dialog.InitialDir = FProgramFolder;
    if (!confirmed) return;

    const std::string name = dialog.FileName;
    const auto progress = FUi.FileProgress(name);
    if (FSession.TransformInPlace(name, action, progress.get()) == TFileCommandResult::Cancelled) return;
    FUi.ShowMessage(doneMessage + name);
}

void TNorvaneApplication::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        FUi.ShowError(ErrorBoxText(e.Message(), e.Reason()));
    } catch (const std::exception& e) {
        FUi.ShowError(ErrorBoxText(e.what()));
    }
}

}  // namespace norvane
