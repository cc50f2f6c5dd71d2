// The handlers of the two windows and the start-up registration.
#include "app/application.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/messages.h"
#include "core/string_format.h"
#include "managers/algorithm_registry.h"
#include "managers/component_classes.h"

namespace norvane {
namespace {

// Marks the application busy for the life of a file command.
class TBusy {
public:
    // Holds references to the application's own flag and file name, so both must outlive this
    // object. The destructor resets them when a command throws too, which is why RunHandler finds
    // the application idle after a failure.
    TBusy(bool& busy, std::string& file, const std::string& name) : FBusy(busy), FFile(file) {
        FBusy = true;
        FFile = name;
    }
    ~TBusy() {
        FBusy = false;
        FFile.clear();
    }
    // A copy would clear the flag at its own end while the command was still running.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& FBusy;
    std::string& FFile;
};

// The overload with an error code does not throw. A path that cannot be examined counts as no
// folder and is left for later steps to report.
bool IsFolder(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

}  // namespace

void RegisterStartup() {
    RegisterStandardStringFormats();
    RegisterStandardAlgorithms();
    RegisterManagerComponentClasses();
    RegisterApplicationComponentClasses();
}

std::string ErrorBoxText(const std::string& message, const std::string& reason) {
    std::string text = Sentence(message);
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

// An empty result means that the drop is accepted. The order matters: the count comes first
// because front() needs an item, and the missing value is ruled out before the item is
// dereferenced for the folder test.
std::string DropRefusal(const std::vector<std::optional<std::string>>& items) {
    if (items.size() != 1) return "Drop one file at a time.";
    if (!items.front()) return "Only a file on this computer can be dropped here.";
    if (IsFolder(*items.front())) return "A folder cannot be encrypted or decrypted. Drop one file.";
    return {};
}

// The transform is held as a function, by default the session's in-place command, so that another
// can take its place, as the event loop benchmark does with a slow one.
TNorvaneApplication::TNorvaneApplication(TUserInterface& ui, std::string startFolder)
    : FUi(ui),
      FStartFolder(std::move(startFolder)),
      FTransform([](TSession& session, const std::string& name, TProcessAction action,
                    TFileCommandObserver* observer) { return session.TransformInPlace(name, action, observer); }) {}

void TNorvaneApplication::FormShow() {
    // Shown once: a window restored after it was minimised is not shown anew,
    // and a second key chain would take the first one's key text for its salt.
    if (FFormShown) return;
    FFormShown = true;
    FUi.SetFileCommandsEnabled(false);
    FUi.ShowPasswordDialog();
}

void TNorvaneApplication::OKBtnClick() {
    if (FBusy) return;  // nothing keys the managers again while a command runs over them
    FUi.SetFileCommandsEnabled(true);
    FState = TApplicationState::Ready;
    const SecureString password = PasswordDlg().Password.Text();
    FSession.ConfirmPassword(password);
    FUi.HidePasswordDialog();
    // Runs last, when the session has its password, which OpenFile needs to judge the content. The
    // exchange empties the stored name first, so a later OK does not open the same file again,
    // even if this attempt throws.
    if (!FFileToOpen.empty()) OpenFile(std::exchange(FFileToOpen, {}));
}

void TNorvaneApplication::CancelBtnClick() {
    if (FBusy) return;
    FUi.SetFileCommandsEnabled(false);
    FState = TApplicationState::WithoutPassword;
    // Forgets the waiting file, so that a password confirmed later does not open it unexpectedly.
    FFileToOpen.clear();
    FUi.HidePasswordDialog();
}

void TNorvaneApplication::Button1Click() {
    FileCommand(Form1().OpenDialog1, actEncipher, "Encrypted - ");
}

// The name comes from the save dialog, but it names the file to decrypt; the default transform
// then rewrites that file in place.
void TNorvaneApplication::Button2Click() {
    FileCommand(Form1().SaveDialog1, actDecipher, "Decrypted - ");
}

void TNorvaneApplication::Button3Click() {
    FUi.ShowMessage(kAboutText);
}

// DroppedFile has already shown the refusal when it returns nothing. The pointer passed on refers
// to the local name, which lives until the command returns.
void TNorvaneApplication::Button1Drop(const std::vector<std::optional<std::string>>& items) {
    if (const auto name = DroppedFile(items)) FileCommand(Form1().OpenDialog1, actEncipher, "Encrypted - ", &*name);
}

void TNorvaneApplication::Button2Drop(const std::vector<std::optional<std::string>>& items) {
    if (const auto name = DroppedFile(items)) FileCommand(Form1().SaveDialog1, actDecipher, "Decrypted - ", &*name);
}

void TNorvaneApplication::FormDrop(const std::vector<std::optional<std::string>>& items) {
    if (const auto name = DroppedFile(items)) OpenFile(*name);
}

void TNorvaneApplication::OpenFile(const std::string& name) {
    if (!AcceptsDrops()) return;
    const SecureBytes firstBytes = FirstBytesOf(name);  // a file that cannot be read is reported as such
    TContentReading reading;
    if (TContentRecogniser* recogniser = Recogniser()) reading = ReadContent(FSession, firstBytes, *recogniser);
    // An empty file has no content to judge, so it takes the CannotTell branch whatever the
    // reading holds.
    switch (firstBytes.empty() ? TContentVerdict::CannotTell : reading.Verdict()) {
        case TContentVerdict::EncryptedUnderThisPassword:
            // A No ends the matter here, without an offer of the opposite command. A Yes still
            // passes through the guard in FileCommand.
            if (FUi.Ask(name + " looks encrypted under this password (it decrypts to " + reading.result.description +
                        ").\nDecrypt it?"))
                FileCommand(Form1().SaveDialog1, actDecipher, "Decrypted - ", &name);
            return;
        case TContentVerdict::NotEncrypted:
            if (FUi.Ask(name + " is not encrypted (" + reading.file.description + ").\nEncrypt it?"))
                FileCommand(Form1().OpenDialog1, actEncipher, "Encrypted - ", &name);
            return;
        case TContentVerdict::CannotTell:
            break;
    }
    const std::string why = firstBytes.empty() ? name + " is empty."
                                               : name + " is not recognised either way: a wrong password, or a "
                                                        "type that NORVANE does not know.";
    switch (FUi.AskCommand(why + "\nEncrypt it or decrypt it?")) {
        case TCommandChoice::Encrypt:
            FileCommand(Form1().OpenDialog1, actEncipher, "Encrypted - ", &name);
            break;
        case TCommandChoice::Decrypt:
            FileCommand(Form1().SaveDialog1, actDecipher, "Decrypted - ", &name);
            break;
        case TCommandChoice::Neither:
            break;
    }
}

TContentRecogniser* TNorvaneApplication::Recogniser() {
    // A recogniser that cannot be had is no error to the user. Callers get null and must test for
    // it: GuardAllows then lets the command through.
    try {
        return &SystemRecogniser();
    } catch (const EContentError&) {
        return nullptr;
    }
}

// The command goes ahead in three cases: no recogniser, no objection, or an objection that the
// user overrules. Only the last one asks a question.
bool TNorvaneApplication::GuardAllows(const std::string& name, TProcessAction action) {
    TContentRecogniser* recogniser = Recogniser();
    if (!recogniser) return true;
    const auto objection = GuardObjection(FSession, name, action, *recogniser);
    if (!objection) return true;
    return FUi.Ask(ErrorBoxText(*objection) + "\n" + (action == actEncipher ? "Encrypt" : "Decrypt") + " it anyway?");
}

// When drops are not accepted it returns nothing and stays silent; a bad drop is refused with a
// message. Past both checks there is exactly one item and it holds a name, so front() is a real
// value.
std::optional<std::string> TNorvaneApplication::DroppedFile(const std::vector<std::optional<std::string>>& items) {
    if (!AcceptsDrops()) return std::nullopt;
    if (const std::string refusal = DropRefusal(items); !refusal.empty()) {
        FUi.ShowError(refusal);
        return std::nullopt;
    }
    return items.front();
}

void TNorvaneApplication::FileCommand(TFileDialog& dialog, TProcessAction action, const char* doneMessage,
                                      const std::string* dropped) {
    if (FBusy) return;  // one command at a time
    bool confirmed = true;
    if (dropped) {
        dialog.FileName = *dropped;  // as if chosen in the dialog
    } else {
        if (dialog.InitialDir.empty()) dialog.InitialDir = FStartFolder;
        confirmed = FUi.ExecuteFileDialog(dialog);
    }
    // Only a confirmed choice moves the folder. The line after it covers a name for which FolderOf
    // gives nothing, so the next dialog still has a folder to start in.
    if (confirmed) dialog.InitialDir = FolderOf(dialog.FileName);
    if (dialog.InitialDir.empty()) dialog.InitialDir = FStartFolder;
    if (!confirmed) return;

    // A copy, because the dialog object outlives this call and its name can be set again. The
    // guard, the transform and the messages thus all speak of one file.
    const std::string name = dialog.FileName;
    if (!GuardAllows(name, action)) return;  // No: the file is left as it is
    TFileCommandResult result;
    {
        // The inner block ends the busy state before a message is shown, so a close request made
        // while that message is open finds no command running.
        TBusy busy(FBusy, FBusyFile, name);
        result = FUi.RunFileCommand(
            name, [&](TFileCommandObserver* observer) { return FTransform(FSession, name, action, observer); });
    }
    // A cancel made in order to quit gets no message, since the program ends next.
    if (result == TFileCommandResult::Completed)
        FUi.ShowMessage(doneMessage + name);  // also when the program ends next: the file did change
    else if (!FEndAfterCommand)
        FUi.ShowMessage("Cancelled - " + name + "\nThe file was left unchanged.");
}

// Allows the close at once only when idle. While a command runs the answer is false even after a
// Yes, because the window must stay until the file is restored; RunHandler then ends the program.
bool TNorvaneApplication::CloseQuery() {
    if (!FBusy) return true;
    if (FEndAfterCommand) return false;  // cancelled already; it ends once the file is back
    if (!FUi.Ask("A file command is still running on " + FBusyFile +
                 ".\nCancel it, put the file back as it was and quit?"))
        return false;
    // Set before the cancel is sent, so that FileCommand finds it when the command returns and
    // leaves out the message about the cancel.
    FEndAfterCommand = true;
    FUi.CancelFileCommand();
    return false;
}

// Unlike CloseQuery it asks nothing: an idle program ends at once, a busy one cancels its command
// first.
void TNorvaneApplication::EndRequested() {
    if (!FBusy) {
        FUi.EndProgram();
        return;
    }
    FEndAfterCommand = true;  // RunHandler ends the program once the file is back
    FUi.CancelFileCommand();
}

void TNorvaneApplication::RunHandler(const std::function<void()>& handler) {
    try {
        // Failures of a handler stop here and become an error box. The library's own exceptions
        // may add a reason on a second line; others have only their what() text.
        handler();
    } catch (const Exception& e) {
        FUi.ShowError(ErrorBoxText(e.Message(), e.Reason()));
    } catch (const std::exception& e) {
        FUi.ShowError(ErrorBoxText(e.what()));
    }
    // Placed after the catch blocks, so a command that failed also lets the program end. A handler
    // that finishes while a command is still running leaves the flag alone, and the handler that
    // ran the command acts on it later. Clearing it first keeps EndProgram from being called twice
    // for one request.
    if (FEndAfterCommand && !FBusy) {
        FEndAfterCommand = false;
        FUi.EndProgram();
    }
}

}  // namespace norvane
