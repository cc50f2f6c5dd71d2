// The handlers of the desktop program's windows.
#include "app/desktop/application.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/journal_place.h"
#include "app/journal_recovery.h"
#include "app/journaled_rewrite.h"
#include "norvane/app/key_chain.h"
#include "app/messages.h"
#include "norvane/core/quoted_name.h"
#include "norvane/core/windows1252.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"

namespace norvane {
namespace {

// Whether another program holds the file now: a command of another process
// that is rewriting it, whose journal is no leftover.
bool HeldByAnotherProgram(const std::string& name) {
    try {
        const TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        return false;
    } catch (const Exception& e) {
        return e.Reason() == kFileInUseReason;
    }
}

// Whether a rewrite of the file in place stopped part-way and left its journal.
bool HalfDone(const std::string& name) {
    const TFolderEntry file = ExaminePath(name, true);
    return file.kind == TFolderEntry::TKind::RegularFile && FindJournalOfFile(name, file.identity, file.size);
}

bool IsFolder(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

// The refusal of a typed password shared with the command-line tool, as a box says it.
std::string TypedPasswordRefusal() {
    std::string text = OutsideWindows1252Refusal();
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return Sentence(text);
}

const char* DoneMessage(TProcessAction action) {
    return action == actEncipher ? "Encrypted - " : "Decrypted - ";
}

const char* NotDoneMessage(TProcessAction action) {
    return action == actEncipher ? "Not encrypted - " : "Not decrypted - ";
}

// The file as a recovery rewrites it: each write is reported as progress,
// and one after Cancel ends the recovery there (its journal tells where).
struct TRecoveryStopped {};
class TReportingStream : public TStream {
public:
    TReportingStream(TStream& file, TFileCommandObserver* observer) : FFile(file), FObserver(observer) {
        FTotal = FFile.Size();
    }
    std::int64_t Read(void* buffer, std::int64_t count) override { return FFile.Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (FStopped) throw TRecoveryStopped{};
        const std::int64_t written = FFile.Write(buffer, count);
        FDone = std::min(FTotal, FDone + written);
        if (FObserver && !FObserver->Progress(FDone, FTotal)) FStopped = true;
        return written;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return FFile.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { FFile.SetSize(size); }
    std::int64_t Size() override { return FFile.Size(); }
    void Flush() override { FFile.Flush(); }
    void StartWriteback(std::int64_t offset, std::int64_t count) override { FFile.StartWriteback(offset, count); }

private:
    TStream& FFile;
    TFileCommandObserver* FObserver;
    std::int64_t FTotal = 0, FDone = 0;
    bool FStopped = false;
};

// What a journal says of the command it was made for, as far as it can be read.
struct TJournalSummary {
    TProcessAction action = actEncipher;
    bool puttingBack = false;  // stopped while the file was put back as it was
    bool thisPassword = true;  // made under the password of `keyStream`
};

TJournalSummary SummaryOf(const std::string& journal, TFileKeyStream* keyStream) {
    TJournalSummary summary;
    try {
        TFileStream file(journal, TFileOpenMode::ReadShared);
        const TJournalContents contents = ReadJournal(file);
        using TStatus = TJournalContents::TStatus;
        if (contents.status != TStatus::Valid && contents.status != TStatus::NoState) return summary;
        summary.action = contents.header.action == TJournalAction::Decipher ? actDecipher : actEncipher;
        summary.puttingBack = contents.status == TStatus::Valid &&
                              contents.state.direction == TJournalDirection::TowardsOriginal;
        if (keyStream) {
            TKeyStreamReader keys(*keyStream, contents.header.fileSize);
            summary.thisPassword = JournalKeyOf(contents.header.salt, keys).Check() == contents.header.check;
        }
    } catch (const Exception&) {
        // The recovery says what is wrong with it.
    }
    return summary;
}

std::string OffsetList(const std::vector<std::int64_t>& offsets) {
    constexpr std::size_t kNamed = 5;  // named at most; the rest are counted
    std::string text;
    for (std::size_t i = 0; i < offsets.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(offsets[i]);
    if (offsets.size() > kNamed) text += " and " + std::to_string(offsets.size() - kNamed) + " more";
    return text;
}

}  // namespace

std::string AboutBoxText() {
    return std::string(TNorvaneApplication::kAboutText) + "\n\n" + TNorvaneApplication::kCopyright + "\n" +
           TNorvaneApplication::kLicence;
}

std::optional<TProcessAction> CommandOfVerb(TCommandLineVerb verb) {
    switch (verb) {
        case TCommandLineVerb::Encrypt:
            return actEncipher;
        case TCommandLineVerb::Decrypt:
            return actDecipher;
        case TCommandLineVerb::Open:
            break;
    }
    return std::nullopt;
}

std::string ErrorBoxText(const std::string& message, const std::string& reason) {
    // The error box's own rule, older than Sentence and kept apart from it: a
    // full stop follows a last character that sorts after '.' (a letter, a
    // digit, '?', any byte of a character beyond ASCII), none follows one that
    // sorts before it or is '.' itself (a space, ')', '\'', '-', '!').
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

std::string DropRefusal(const std::vector<std::optional<std::string>>& items) {
    if (items.size() != 1) return "Drop one file at a time.";
    if (!items.front()) return "Only a file on this computer can be dropped here.";
    if (IsFolder(*items.front())) return "A folder cannot be encrypted or decrypted. Drop one file.";
    return {};
}

std::string UnshownNamesNote(const std::string& folder) {
    constexpr std::size_t kNamed = 3;  // named at most; the rest are counted
    std::vector<std::string> unshown;
    try {
        for (std::string& leaf : TFolder(folder).List().names)
            if (!IsUtf8(leaf)) unshown.push_back(std::move(leaf));
    } catch (const Exception&) {
        return {};
    }
    if (unshown.empty()) return {};
    std::sort(unshown.begin(), unshown.end());
    std::string names;
    for (std::size_t i = 0; i < unshown.size() && i < kNamed; ++i)
        names += (i == 0 ? "" : ", ") + QuotedName(unshown[i]);
    if (unshown.size() > kNamed) names += " and " + std::to_string(unshown.size() - kNamed) + " more";
    const bool one = unshown.size() == 1;
    return "Not shown: " + std::to_string(unshown.size()) + (one ? " file whose name is" : " files whose names are") +
           " not UTF-8 (" + names + "). To encrypt or decrypt " + (one ? "it" : "one") +
           ", drop it on the NORVANE window or name it on norvane's command line.";
}

TNorvaneApplication::TNorvaneApplication(TUserInterface& ui, std::string startFolder)
    : FUi(ui),
      FStartFolder(std::move(startFolder)),
      FSession(std::make_unique<TSession>()),
      FTransform([](TSession& session, const std::string& name, TProcessAction action,
                    TFileCommandObserver* observer) { return session.TransformInPlace(name, action, observer); }) {}

TNorvaneApplication::~TNorvaneApplication() = default;

// --- Boxes, none once the program is ending.

void TNorvaneApplication::Message(const std::string& text) {
    if (!FEnding) FUi.ShowMessage(text);
}

void TNorvaneApplication::Error(const std::string& text) {
    if (!FEnding) FUi.ShowError(text);
}

bool TNorvaneApplication::Question(const std::string& text) {
    return !FEnding && FUi.Ask(text) && !FEnding;
}

void TNorvaneApplication::SetFileCommandsEnabled(bool enabled) {
    FUi.SetFileCommandsEnabled(enabled);
    // The next step has the keyboard: Enter or Space encrypts.
    if (enabled) FUi.FocusControl("Button1");
}

// --- The main window.

void TNorvaneApplication::FormShow() {
    // Shown once: a window restored after it was minimised is not shown anew,
    // and a second key chain would take the first one's key text for its salt.
    if (FFormShown) return;
    FFormShown = true;
    FUi.SetFileCommandsEnabled(false);
    // Told to end before the window was first shown (a signal as it starts):
    // no box or dialog to keep it open.
    if (FEnding) return;
    if (!FStartupProblem.empty()) Error(ErrorBoxText(std::exchange(FStartupProblem, {})));
    // A file named on the command line that no command could open is said so
    // before the password is asked for, and forgotten; one that a stopped
    // rewrite left with its journal is offered for recovery once the password is in.
    if (!FFileToOpen.empty() && !HalfDone(FFileToOpen) && !FileCanBeRewritten(FFileToOpen)) FFileToOpen.clear();
    ShowPasswordDialog();
}

void TNorvaneApplication::FormActivate() {
    if (FPasswordDialogOpen && !FEnding) FUi.ShowPasswordDialog();
}

bool TNorvaneApplication::FileCanBeRewritten(const std::string& name) {
    try {
        CheckFileInPlace(name);
        return true;
    } catch (const Exception& e) {
        Error(ErrorBoxText(e.Message(), e.Reason()));
        return false;
    }
}

void TNorvaneApplication::Button1Click() {
    FileCommand(Form1().OpenDialog1, actEncipher);
}

void TNorvaneApplication::Button2Click() {
    FileCommand(Form1().SaveDialog1, actDecipher);
}

void TNorvaneApplication::Button3Click() {
    if (FEndAfterCommand) return;  // the program ends once the file is back: nothing may hold it
    if (!FEnding) FUi.ShowAbout(AboutBoxText());
}

bool TNorvaneApplication::AcceptsDrop(TDropTarget) const {
    // The same for the window and both commands: they take files while the commands are enabled.
    return FState == TApplicationState::Ready && !FBusy && !FBatch && !FEnding;
}

void TNorvaneApplication::Drop(TDropTarget target, const std::vector<std::optional<std::string>>& items) {
    const auto name = DroppedFile(items);
    if (!name) return;
    switch (target) {
        case TDropTarget::Button1:
            FileCommand(Form1().OpenDialog1, actEncipher, &*name);
            break;
        case TDropTarget::Button2:
            FileCommand(Form1().SaveDialog1, actDecipher, &*name);
            break;
        case TDropTarget::Form:
            OpenFile(*name);
            break;
    }
}

std::optional<std::string> TNorvaneApplication::DroppedFile(const std::vector<std::optional<std::string>>& items) {
    if (!AcceptsDrops()) return std::nullopt;
    if (const std::string refusal = DropRefusal(items); !refusal.empty()) {
        Error(refusal);
        return std::nullopt;
    }
    return items.front();
}

void TNorvaneApplication::OpenFile(const std::string& name) {
    if (!AcceptsDrops() || OfferedRecovery(name) || !FileCanBeRewritten(name)) return;
    const SecureBytes firstBytes = FirstBytesOf(name);  // a file that cannot be read is reported as such
    TContentReading reading;
    if (TContentRecogniser* recogniser = Recogniser()) reading = ReadContent(*FSession, firstBytes, *recogniser);
    const std::string shown = QuotedName(name);
    if (const std::optional<TFileSurvey> survey = Survey(name, reading); survey && survey->Partly()) {
        // Neither command puts such a file right: say so, and offer none.
        Error(PartlyEncryptedText(name, *survey) + ". Encrypting or decrypting it would not put it right.");
        return;
    }
    switch (firstBytes.empty() ? TContentVerdict::CannotTell : reading.Verdict()) {
        case TContentVerdict::EncryptedUnderThisPassword:
            if (Question(shown + " looks encrypted under this password (it decrypts to " + reading.result.description +
                         ").\nDecrypt it?"))
                FileCommand(Form1().SaveDialog1, actDecipher, &name);
            return;
        case TContentVerdict::NotEncrypted:
            if (Question(shown + " is not encrypted (" + reading.file.description + ").\nEncrypt it?"))
                FileCommand(Form1().OpenDialog1, actEncipher, &name);
            return;
        case TContentVerdict::CannotTell:
            break;
    }
    const std::string why = firstBytes.empty() ? shown + " is empty."
                                               : shown + " is not recognised either way: a wrong password, or a "
                                                        "type that NORVANE does not know.";
    const TCommandChoice choice = FEnding ? TCommandChoice::Neither : FUi.AskCommand(why + "\nEncrypt it or decrypt it?");
    if (FEnding) return;
    switch (choice) {
        case TCommandChoice::Encrypt:
            FileCommand(Form1().OpenDialog1, actEncipher, &name);
            break;
        case TCommandChoice::Decrypt:
            FileCommand(Form1().SaveDialog1, actDecipher, &name);
            break;
        case TCommandChoice::Neither:
            break;
    }
}

std::optional<TFileSurvey> TNorvaneApplication::Survey(const std::string& name, const TContentReading& reading) {
    TContentRecogniser* recogniser = Recogniser();
    if (!recogniser) return std::nullopt;
    try {
        TFileStream file(name, TFileOpenMode::ReadShared);
        return SurveyFile(*FSession, file, reading, *recogniser);
    } catch (const Exception&) {
        return std::nullopt;  // the start alone decides
    }
}

TContentRecogniser* TNorvaneApplication::Recogniser() {
    try {
        return &SystemRecogniser();
    } catch (const EContentError&) {
        return nullptr;
    }
}

bool TNorvaneApplication::GuardAllows(const std::string& name, TProcessAction action) {
    TContentRecogniser* recogniser = Recogniser();
    if (!recogniser) return true;
    const auto objection = GuardObjection(*FSession, name, action, *recogniser);
    if (!objection) return true;
    const std::string question =
        ErrorBoxText(*objection) + "\n" + (action == actEncipher ? "Encrypt" : "Decrypt") + " it anyway?";
    if (!FBatch) return Question(question);
    // In a batch, asked of each file until an answer is given for all of them.
    if (const std::optional<bool> standing = FBatch->StandingAnswer()) return *standing;
    if (FEnding) return false;
    const TEachChoice choice = FUi.AskEach(question);
    return !FEnding && FBatch->Answer(choice);
}

bool TNorvaneApplication::PasswordConfirmedAgain() {
    if (FPasswordConfirmedAgain) return true;
    if (FEnding) return false;
    bool outside = false, same = false;
    const bool typed = FUi.AskPasswordAgain([&](std::u16string_view text) {
        const std::optional<SecureString> bytes = Utf16ToWindows1252(text);
        if (!bytes) {
            outside = true;
            return;
        }
        // The field holds the first entry's first key text since the chain ran.
        same = FirstKeyText(*bytes, PasswordDlg()) == PasswordDlg().Password.Text();
    });
    if (!typed || FEnding) return false;
    if (outside) {
        Error(TypedPasswordRefusal());
        return false;
    }
    if (!same) {
        // Either entry may hold the typing mistake: the user says which.
        if (Question(kPasswordMismatch)) EnterPasswordClick();
        return false;
    }
    FPasswordConfirmedAgain = true;
    return true;
}

// Busy for the life of a run, whichever way it ends.
struct TNorvaneApplication::TBusy {
    TNorvaneApplication& app;
    TBusy(TNorvaneApplication& application, TFileCommandRun& run, const std::string& name) : app(application) {
        app.FBusy = true;
        app.FBusyFile = name;
        app.FRun = &run;
        app.FUi.SetFileCommandsEnabled(false);
    }
    ~TBusy() {
        app.FBusy = false;
        app.FBusyFile.clear();
        app.FRun = nullptr;
        // A batch keeps them off until its last file is through.
        if (!app.FEnding && !app.FBatch) app.SetFileCommandsEnabled(app.FState == TApplicationState::Ready);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

void TNorvaneApplication::FileCommand(TFileDialog& dialog, TProcessAction action, const std::string* dropped) {
    if (FBusy || FBatch || FEnding) return;  // one command at a time
    bool confirmed = true;
    if (dropped) {
        dialog.FileName = *dropped;  // as if chosen in the dialog
    } else {
        if (dialog.InitialDir.empty()) dialog.InitialDir = FStartFolder;
        // The dialog opens in the last folder with nothing chosen, so that
        // Enter cannot run the command on the file it just ran on.
        dialog.FileName.clear();
        confirmed = FUi.ExecuteFileDialog(dialog);
    }
    // Encrypt and Decrypt share the last folder: a file just encrypted is
    // most often decrypted later from where it lies.
    if (confirmed) {
        const std::string folder = FolderOf(dialog.FileName);
        Form1().OpenDialog1.InitialDir = folder;
        Form1().SaveDialog1.InitialDir = folder;
    }
    if (dialog.InitialDir.empty()) dialog.InitialDir = FStartFolder;
    if (!confirmed || FEnding) return;

    const std::string name = dialog.FileName;
    // A half-done file is put right first: no command runs over it.
    if (OfferedRecovery(name)) return;
    // The name first: nothing is asked about a file that the command would refuse.
    if (!FileCanBeRewritten(name)) return;
    if (!GuardAllows(name, action)) return;  // No: the file is left as it is
    if (action == actEncipher && FSession->Keyed() && !PasswordConfirmedAgain()) return;

    std::string said;
    {
        TFileCommandRun run(FUi, name, action, [this] {
            // The question whether to quit is about a command that is over.
            if (FAskingToClose) FUi.DismissQuestion();
        });
        TBusy busy(*this, run, name);
        const TFileCommandResult result = ExecRun(
            run, [&](TFileCommandObserver* observer) { return FTransform(*FSession, name, action, observer); },
            NotDoneMessage(action) + QuotedName(name));
        if (result == TFileCommandResult::Completed)
            said = DoneMessage(action) + QuotedName(name);  // also when the program ends next: the file did change
        else if (!FEndAfterCommand)
            said = "Cancelled - " + QuotedName(name) + "\nThe file was left unchanged.";
        TellEnd(TCommandStage::Ended, said, run.Duration());
    }
    if (!said.empty()) Message(said);
}

TFileCommandResult TNorvaneApplication::ExecRun(TFileCommandRun& run, const TFileCommandWork& work,
                                                const std::string& notDone) {
    try {
        return run.Exec(work);
    } catch (const Exception& e) {
        TellEnd(TCommandStage::Failed, notDone + "\n" + ErrorBoxText(e.Message(), e.Reason()), run.Duration());
        throw;
    } catch (const std::exception& e) {
        TellEnd(TCommandStage::Failed, notDone + "\n" + ErrorBoxText(e.what()), run.Duration());
        throw;
    }
}

void TNorvaneApplication::TellEnd(TCommandStage stage, std::string result,
                                  std::chrono::steady_clock::duration took) {
    TCommandProgress progress;
    progress.stage = stage;
    progress.result = FEnding ? std::string() : std::move(result);  // nothing more is shown
    progress.ranLong = took >= FLongCommand;
    FFailureTold = stage == TCommandStage::Failed;
    FUi.ShowCommandProgress(progress);
}

// --- Many files.

void TNorvaneApplication::SetFilesToRun(std::optional<TProcessAction> action, std::vector<std::string> names) {
    if (!names.empty()) FFilesToRun.push_back({action, std::move(names)});
}

void TNorvaneApplication::QueueFiles(std::optional<TProcessAction> action, std::vector<std::string> names) {
    if (names.empty() || FEnding) return;
    if (FBatch && action == FBatch->Action()) {
        FBatch->Add(names);  // no second password: they run under this one, after the files queued
        return;
    }
    FFilesToRun.push_back({action, std::move(names)});
    RunFilesToRun();
}

bool TNorvaneApplication::TakeFiles(TProcessAction action, const std::vector<std::string>& names) {
    if (names.empty() || FEnding || FEndAfterCommand) return false;
    if (FBatch) {
        if (FBatch->Action() != action || !FBatch->Open()) return false;
        FBatch->Add(names);
        return true;
    }
    // Given at the start and waiting for the password: one password for both.
    if (FState == TApplicationState::Ready) return false;
    for (TFilesToRun& waiting : FFilesToRun)
        if (waiting.action == action) {
            waiting.names.insert(waiting.names.end(), names.begin(), names.end());
            return true;
        }
    return false;
}

void TNorvaneApplication::RunFilesToRun() {
    while (!FFilesToRun.empty() && FState == TApplicationState::Ready && !FBusy && !FBatch && !FEnding &&
           !FEndAfterCommand) {
        TFilesToRun next = std::move(FFilesToRun.front());
        FFilesToRun.erase(FFilesToRun.begin());
        std::optional<TProcessAction> action = next.action;
        if (!action && next.names.size() == 1) {
            OpenFile(next.names.front());  // "Open with", as before
            continue;
        }
        if (!action) {
            constexpr std::size_t kNamed = 10;  // named at most; the rest are counted
            std::string names;
            for (std::size_t i = 0; i < next.names.size() && i < kNamed; ++i)
                names += (i == 0 ? "" : ", ") + QuotedName(next.names[i]);
            if (next.names.size() > kNamed) names += " and " + std::to_string(next.names.size() - kNamed) + " more";
            const TCommandChoice choice =
                FUi.AskCommand(std::to_string(next.names.size()) + " files: " + names + ".\nEncrypt them or decrypt them?");
            if (FEnding) return;
            if (choice == TCommandChoice::Neither) continue;
            action = choice == TCommandChoice::Encrypt ? actEncipher : actDecipher;
        }
        if (next.names.size() == 1)
            FileCommand(*action == actEncipher ? Form1().OpenDialog1 : Form1().SaveDialog1, *action, &next.names.front());
        else
            RunBatch(*action, std::move(next.names));
    }
}

void TNorvaneApplication::RunBatch(TProcessAction action, std::vector<std::string> names) {
    FBatch = std::make_unique<TFileBatch>(action, names);
    FUi.SetFileCommandsEnabled(false);
    bool windowShown = false;
    // The window gone and the commands as they were, whichever way the batch ends.
    const auto end = [this, &windowShown] {
        if (std::exchange(windowShown, false)) FUi.HideProgress();
        std::unique_ptr<TFileBatch> batch = std::move(FBatch);
        if (!FEnding) SetFileCommandsEnabled(FState == TApplicationState::Ready);
        return batch;
    };
    struct TEnd {
        const decltype(end)& ended;
        ~TEnd() { ended(); }
    } const atEnd{end};
    while (!FEnding) {
        const std::optional<std::string> name = FBatch->Next();
        if (!name) break;
        RunBatchFile(*name, windowShown);
    }
    // Files sent from now on start a batch of their own.
    const std::unique_ptr<TFileBatch> batch = end();
    // Nothing to tell when nothing had its turn, or when the program ends
    // after a cancel and no file changed.
    if (!batch->AnyOutcome() || (FEndAfterCommand && batch->DoneCount() == 0)) return;
    if (batch->SummaryIsError())
        Error(batch->Summary());
    else
        Message(batch->Summary());
}

void TNorvaneApplication::RunBatchFile(const std::string& name, bool& windowShown) {
    TFileBatch& batch = *FBatch;
    const TProcessAction action = batch.Action();
    // Runs a step of the file's turn; a failure is the file's, said without
    // its name a second time, and ends its turn (false).
    const auto attempt = [&](const auto& step) {
        try {
            step();
            return true;
        } catch (const Exception& e) {
            const bool named = e.Message().find(QuotedName(name)) != std::string::npos;
            batch.Failed(Sentence(named ? (e.Reason().empty() ? e.Message() : e.Reason()) : e.MessageWithReason()));
        } catch (const std::exception& e) {
            batch.Failed(Sentence(e.what()));
        }
        return false;
    };
    bool allowed = false;
    // A file with a journal is refused as the command refuses it; the offer
    // to put it right comes when it is chosen alone.
    if (!attempt([&] {
            CheckFileInPlace(name);
            allowed = GuardAllows(name, action);
        }))
        return;
    if (!allowed) {
        batch.Skipped();
        return;
    }
    if (FEnding || !batch.Open()) return;  // stopped while its question was open
    if (action == actEncipher && FSession->Keyed() && !PasswordConfirmedAgain()) {
        batch.Stop();  // the second entry, once for the batch, was not given: nothing more is run
        return;
    }
    TFileCommandResult result = TFileCommandResult::Completed;
    if (!attempt([&] {
            TFileCommandRun run(FUi, name, action, [this] {
                if (FAskingToClose) FUi.DismissQuestion();
            });
            run.SetBatchPlace({batch.Number(), batch.Count(), batch.SizeBefore(), batch.Size(), batch.TotalSize(),
                               &windowShown});
            TBusy busy(*this, run, name);
            result = run.Exec(
                [&](TFileCommandObserver* observer) { return FTransform(*FSession, name, action, observer); });
        }))
        return;
    if (result == TFileCommandResult::Completed)
        batch.Done();
    else
        batch.Cancelled();
}

bool TNorvaneApplication::CloseQuery() {
    if (!FBusy) {
        // Between two files of a batch (one of its questions is open): the
        // window closes, and the files not run yet are left as they are.
        if (FBatch) FBatch->Stop();
        return true;
    }
    if (FEndAfterCommand) return false;  // cancelled already; it ends once the file is back
    if (FAskingToClose) return false;    // one question for every window that is asked to close
    FAskingToClose = true;
    const bool yes = Question(FRecovering ? "NORVANE is still putting " + QuotedName(FBusyFile) +
                                                " right.\nStop it where it is (it can be finished or put back later) "
                                                "and quit?"
                                          : "A file command is still running on " + QuotedName(FBusyFile) +
                                                ".\nCancel it, put the file back as it was and quit?");
    FAskingToClose = false;
    // A command that ended while the question was open needs no cancel.
    if (!yes || !FRun || FRun->Finished()) return false;
    FEndAfterCommand = true;
    FRun->Cancel();
    // The restore has the keyboard: a key meant for it opens nothing in the main window.
    FUi.ActivateProgress();
    return false;
}

void TNorvaneApplication::CloseRequested() {
    if (CloseQuery()) FUi.EndProgram();
}

void TNorvaneApplication::EndRequested() {
    FEnding = true;
    FUi.CloseBoxes();
    if (FBusy) {
        FEndAfterCommand = true;  // RunHandler ends the program once the file is back
        if (FRun) FRun->Cancel();
        return;
    }
    FUi.EndProgram();
}

// --- The password dialog.

std::optional<SecureString> TNorvaneApplication::PasswordEntered(std::u16string_view typed) {
    if (FBusy || !FPasswordDialogOpen || FEnding) return std::nullopt;
    // The password is digested as the Windows-1252 bytes it always was,
    // converted from the field's own text straight into a secret text.
    std::optional<SecureString> bytes = Utf16ToWindows1252(typed);
    if (!bytes) {
        Error(TypedPasswordRefusal());
        return std::nullopt;
    }
    if (bytes->empty() && !Question(kEmptyPasswordQuestion)) return std::nullopt;
    PasswordDlg().Password.SetText(std::move(*bytes));
    OKBtnClick();
    // The field now holds the first digest of the chain, not the typed password.
    return SecureString(PasswordDlg().Password.Text().view());
}

void TNorvaneApplication::OKBtnClick() {
    if (FBusy) return;  // nothing keys the managers again while a command runs over them
    FUi.SetFileCommandsEnabled(true);
    FState = TApplicationState::Ready;
    FUi.ShowNote({});
    const SecureString password = PasswordDlg().Password.Text();
    // The key chain runs once per session: a new password, a new session.
    if (FSession->Keyed()) RenewSession();
    FSession->ConfirmPassword(password);
    FPasswordConfirmedAgain = false;  // a new password is typed twice before it encrypts
    FPasswordDialogOpen = false;
    FUi.HidePasswordDialog();
    FUi.FocusControl("Button1");
    const std::vector<std::string> offered = OfferPendingRecoveries();
    // A file named on the command line that was just offered is not asked about twice.
    if (std::find(offered.begin(), offered.end(), FFileToOpen) != offered.end()) FFileToOpen.clear();
    if (!FFileToOpen.empty()) OpenFile(std::exchange(FFileToOpen, {}));
    RunFilesToRun();
}

// --- Half-done files.

std::vector<std::string> TNorvaneApplication::OfferPendingRecoveries() {
    std::vector<std::string> offered;
    for (const TPendingJournal& pending : FindPendingJournals()) {
        if (FEnding || FEndAfterCommand || FBusy || FState != TApplicationState::Ready) break;
        if (HeldByAnotherProgram(pending.fileName)) continue;  // still being rewritten there
        offered.push_back(pending.fileName);
        // One that cannot be put right is said so, and the next one is offered all the same.
        try {
            OfferRecovery(pending.fileName, pending.journal);
        } catch (const Exception& e) {
            Error(ErrorBoxText(e.Message(), e.Reason()));
        }
    }
    return offered;
}

bool TNorvaneApplication::OfferedRecovery(const std::string& name) {
    const TFolderEntry file = ExaminePath(name, true);
    if (file.kind != TFolderEntry::TKind::RegularFile) return false;
    const std::optional<TJournalOfFile> found = FindJournalOfFile(name, file.identity, file.size);
    if (!found) return false;
    if (!found->others.empty()) {
        Error(QuotedName(name) + " is only partly rewritten, and " + MovedJournalsText(found->others) +
              " beside it are each made for a file of its name and length; NORVANE takes none of them on a guess. "
              "Remove those that are not this file's, then choose it again.");
        return true;
    }
    OfferRecovery(name, found->journal, found->moved);
    return true;
}

void TNorvaneApplication::OfferRecovery(const std::string& name, const std::string& journal, bool moved) {
    if (FBusy || FEnding) return;
    const TJournalSummary summary = SummaryOf(journal, FSession->KeyStream());
    const TProcessAction action = summary.action;
    const char* done = action == actEncipher ? "encrypted" : "decrypted";
    if (!summary.thisPassword) {
        // Nothing to choose under this password: say so, and touch nothing.
        Error(QuotedName(name) + " is only partly " + done +
              ", under another password than this one; nothing was changed. To finish it or put it back as it "
              "was, enter that password (Ctrl+P).");
        return;
    }
    const std::string stopped = summary.puttingBack ? "put it back as it was"
                                : action == actEncipher ? "encrypted it"
                                                        : "decrypted it";
    const std::string question = QuotedName(name) + " is only partly " + done + ": NORVANE was stopped while it " +
                                 stopped + ", and its journal tells which bytes were rewritten.\nFinish " +
                                 (action == actEncipher ? "encrypting" : "decrypting") +
                                 " it, put it back as it was, or leave it for later?";
    const TRecoveryChoice choice = FUi.AskRecovery(question);
    if (FEnding || choice == TRecoveryChoice::Later) return;
    Recover(name, journal, moved, choice == TRecoveryChoice::Finish, action);
}

void TNorvaneApplication::Recover(const std::string& name, const std::string& journal, bool moved, bool finish,
                                  TProcessAction action) {
    TFileKeyStream* keyStream = FSession->KeyStream();
    if (!keyStream) {
        Error(QuotedName(name) + " cannot be recovered under these settings: a cipher does not run as a key stream.");
        return;
    }
    TRecoveryResult recovered;
    std::optional<std::string> refusal;
    TFileCommandResult result;
    std::chrono::steady_clock::duration took{};
    {
        TFileCommandRun run(FUi, name, action, [this] {
            if (FAskingToClose) FUi.DismissQuestion();
        });
        run.SetDoing(finish ? "Finishing" : "Putting back");
        TBusy busy(*this, run, name);
        FRecovering = true;
        struct TRecovering {
            bool& flag;
            ~TRecovering() { flag = false; }
        } recovering{FRecovering};
        result = ExecRun(run, [&](TFileCommandObserver* observer) {
            TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
            TFileJournalStore store(journal);
            TReportingStream reporting(file, observer);
            try {
                recovered = RecoverFromJournal(reporting, file.Identity(), name, store, *keyStream,
                                               finish ? TRecoveryGoal::Finish : TRecoveryGoal::Undo,
                                               JournalHashThreads(), moved);
            } catch (const EJournalError& e) {
                refusal = e.Message();  // raised before any byte was touched
            } catch (const TRecoveryStopped&) {
                return TFileCommandResult::Cancelled;
            }
            return TFileCommandResult::Completed;
        }, "Not recovered - " + QuotedName(name));
        took = run.Duration();
    }
    const std::string shown = QuotedName(name);
    std::string said;
    bool error = false;
    if (refusal) {
        said = ErrorBoxText(*refusal);
        error = true;
    } else if (result != TFileCommandResult::Completed) {
        if (!FEndAfterCommand)
            said = "Stopped - " + shown +
                   "\nIt is still partly rewritten, and its journal says where: choose it again to finish it or "
                   "put it back as it was.";
    } else if (!recovered.tornSectors.empty()) {
        const bool one = recovered.tornSectors.size() == 1;
        said = shown + " was not put right whole: the " + (one ? "sector" : "sectors") + " of 512 bytes at " +
               (one ? "offset " : "offsets ") + OffsetList(recovered.tornSectors) + (one ? " holds" : " hold") +
               " neither the old nor the new bytes (the device tore " + (one ? "it" : "them") +
               "), and NORVANE does not guess which. The journal " + QuotedName(journal) + " is kept.";
        error = true;
    } else if (recovered.untouched && finish) {
        said = shown + " had not been changed yet: it is as it was before the command.";
    } else {
        said = (finish ? "Finished - " : "Put back as it was - ") + shown;
    }
    TellEnd(TCommandStage::Ended, said, took);
    if (said.empty()) return;
    if (error)
        Error(said);
    else
        Message(said);
}

void TNorvaneApplication::CancelBtnClick() {
    if (FBusy) return;
    FPasswordDialogOpen = false;
    if (FSession->Keyed()) {
        // A new password was not given: the one in use stays.
        FUi.HidePasswordDialog();
        FState = TApplicationState::Ready;
        SetFileCommandsEnabled(true);
        return;
    }
    FUi.SetFileCommandsEnabled(false);
    FState = TApplicationState::WithoutPassword;
    // A file named on the command line stays: it is opened once a password is entered.
    FUi.HidePasswordDialog();
    if (CanEnterPassword()) FUi.ShowNote(kNoPasswordNote);
}

bool TNorvaneApplication::CanEnterPassword() const {
    return FFormShown && !FPasswordDialogOpen && !FBusy && !FBatch && !FEnding && !FEndAfterCommand;
}

void TNorvaneApplication::EnterPasswordClick() {
    if (!CanEnterPassword()) return;
    // As at the start: the file commands wait for the answer.
    FState = TApplicationState::WaitingForPassword;
    FUi.SetFileCommandsEnabled(false);
    FUi.ShowNote({});
    ShowPasswordDialog();
}

void TNorvaneApplication::ShowPasswordDialog() {
    FPasswordDialogOpen = true;
    FUi.EmptyPasswordField();
    // Given before the dialog is shown, so that it has the keyboard as soon as the window does.
    FUi.FocusPasswordField();
    FUi.ShowPasswordDialog();
}

void TNorvaneApplication::RenewSession() {
    auto fresh = std::make_unique<TSession>();
    fresh->KeepKeyStream(FSession->KeyStreamBudget());
    fresh->Form1().OpenDialog1.InitialDir = FSession->Form1().OpenDialog1.InitialDir;
    fresh->Form1().SaveDialog1.InitialDir = FSession->Form1().SaveDialog1.InitialDir;
    FSession = std::move(fresh);  // the old one wipes its keys and kept key stream
}

void TNorvaneApplication::ProgressCancelClick() {
    if (FRun) FRun->Cancel();
}

void TNorvaneApplication::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        Error(ErrorBoxText(e.Message(), e.Reason()));
    } catch (const std::exception& e) {
        Error(ErrorBoxText(e.what()));
    }
    // The failure's box is closed: nothing runs any more.
    if (FFailureTold && !FBusy) {
        FFailureTold = false;
        FUi.ShowCommandProgress({});
    }
    if (FEndAfterCommand && !FBusy) {
        FEndAfterCommand = false;
        FUi.EndProgram();
    }
}

}  // namespace norvane
