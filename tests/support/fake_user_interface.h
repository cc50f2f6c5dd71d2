// A user interface for driving the application in tests: it records what the
// application shows, answers file dialogs and questions from a script, and
// runs the event loop of a file command on the test's thread: posted calls
// are run in order, and the worker thread waits until its call has run, so
// that what a test does on a report happens before the work goes on.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "norvane/app/app_components.h"
#include "app/desktop/application.h"

namespace norvane::test {

class FakeUserInterface : public TUserInterface {
public:
    void SetFileCommandsEnabled(bool enabled) override { fileCommandsEnabled = enabled; }
    void FocusControl(const char* name) override { focus = name; }
    void ShowNote(const std::string& text) override { note = text; }
    void EndProgram() override { ++programEnds; }

    void ShowPasswordDialog() override {
        passwordDialogShown = true;
        activeWindow = "PasswordDlg";
    }
    void HidePasswordDialog() override {
        passwordDialogShown = false;
        if (activeWindow == "PasswordDlg") activeWindow = "Form1";
    }
    void EmptyPasswordField() override { passwordField.clear(); }
    void FocusPasswordField() override { dialogFocus = "Password"; }
    bool AskPasswordAgain(const std::function<void(std::u16string_view)>& typed) override {
        ++passwordAgainAsked;
        if (!passwordAgain) return false;
        typed(Utf16Of(*passwordAgain));
        return true;
    }
    // UTF-16 of UTF-8 text, as a window's field would hold it.
    static std::u16string Utf16Of(std::string_view utf8) {
        std::u16string text;
        for (std::size_t at = 0; at < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[at]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (int i = 1; i < length && at + i < utf8.size(); ++i)
                c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
            at += static_cast<std::size_t>(length);
            if (c >= 0x10000) {
                text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(c);
            }
        }
        return text;
    }

    bool ExecuteFileDialog(TFileDialog& dialog) override {
        dialogsShown.push_back(dialog.Name() + " in " + dialog.InitialDir);
        dialogKinds.push_back(dialog.Title + (dialog.Kind == TFileDialogKind::Open ? " (open" : " (save") +
                              (dialog.FileMustExist ? ", existing)" : ")") +
                              (dialog.FileName.empty() ? "" : " with " + dialog.FileName));
        std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer) dialog.FileName = *answer;
        return answer.has_value();
    }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (onMessage) std::exchange(onMessage, nullptr)();
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        // A question that stays open while the event loop goes on, until it is dismissed.
        if (questionStaysOpen) {
            questionOpen = true;
            ReleaseTheWorker();  // the call that asks may hold it
            while (questionOpen && !FQuit)
                RunOnePostedCall();
            return false;
        }
        if (onQuestion) std::exchange(onQuestion, nullptr)();
        return yes;
    }
    TCommandChoice AskCommand(const std::string& question) override {
        questions.push_back(question);
        return command;
    }
    TRecoveryChoice AskRecovery(const std::string& question) override {
        questions.push_back(question);
        if (recoveries.empty()) return TRecoveryChoice::Later;
        const TRecoveryChoice choice = recoveries.front();
        recoveries.pop_front();
        return choice;
    }
    TEachChoice AskEach(const std::string& question) override {
        questions.push_back(question);
        if (onQuestion) std::exchange(onQuestion, nullptr)();
        if (eachAnswers.empty()) return yes ? TEachChoice::Yes : TEachChoice::No;
        const TEachChoice choice = eachAnswers.front();
        eachAnswers.pop_front();
        return choice;
    }
    void DismissQuestion() override {
        ++questionsDismissed;
        questionOpen = false;
    }
    void CloseBoxes() override {
        ++boxesClosed;
        questionOpen = false;
    }

    void Post(std::function<void()> call) override {
        std::unique_lock lock(FMutex);
        const std::uint64_t number = ++FPosted;
        FCalls.emplace_back(std::move(call));
        FChanged.notify_all();
        if (postWaits && std::this_thread::get_id() != FUserInterfaceThread)
            FChanged.wait(lock, [&] { return FRan >= number; });
    }
    void StartTimer(int milliseconds, std::function<void()> call) override {
        timerMs = milliseconds;
        // The window shows before the first report unless a test holds the timer.
        if (timerFiresAtOnce)
            call();
        else
            timer = std::move(call);
    }
    void StopTimer() override { timer = nullptr; }
    void RunEventLoop() override {
        if (loopEndsAtOnce) return;  // as when the program is told to quit
        FQuit = false;
        while (!FQuit)
            RunOnePostedCall();
    }
    void QuitEventLoop() override { FQuit = true; }

    void ShowProgress(const TProgressView& view) override {
        progressShown = true;
        progress.push_back(view);
    }
    void UpdateProgress(const TProgressView& view) override {
        progress.push_back(view);
        if (!view.canCancel) restoreReports.emplace_back(view.done, view.total);
        if (auto act = std::exchange(duringCommand, nullptr)) act();
    }
    void ActivateProgress() override {
        if (progressShown) activeWindow = "Progress";
    }
    void HideProgress() override {
        progressShown = false;
        ++progressHidden;
        if (activeWindow == "Progress") activeWindow = "Form1";
    }
    void ShowCommandProgress(const TCommandProgress& state) override {
        commandProgress.push_back(state);
        boxesBeforeCommandProgress.push_back(messages.size() + errors.size());
    }

    bool fileCommandsEnabled = true;
    bool passwordDialogShown = false;
    std::string focus, note;
    // The password dialog's field and the control that has the focus in it,
    // as the user left them (a test types there or clicks Cancel).
    std::string passwordField, dialogFocus;
    // The window that has the keyboard: "Form1", "PasswordDlg" or "Progress".
    std::string activeWindow = "Form1";
    std::optional<std::string> passwordAgain;  // the second entry (UTF-8); none: its dialog is cancelled
    int passwordAgainAsked = 0;
    std::deque<std::optional<std::string>> answers;  // none: the dialog is cancelled
    std::vector<std::string> dialogsShown, dialogKinds, messages, errors, questions;
    bool yes = true;  // the answer to every question
    TCommandChoice command = TCommandChoice::Neither;  // the answer to "which command?"
    std::deque<TEachChoice> eachAnswers;  // the answers to a batch's question of each file, then `yes`
    std::deque<TRecoveryChoice> recoveries;  // the answers to "what of this half-done file?", then Later
    std::function<void()> onQuestion, onMessage;      // while that box is open (once)
    bool questionStaysOpen = false;
    bool questionOpen = false;
    int questionsDismissed = 0, boxesClosed = 0;
    // Runs at the first progress report after the window is shown, on this
    // thread, while the worker waits: a user acting while the command runs.
    std::function<void()> duringCommand;
    int programEnds = 0;
    bool progressShown = false;
    int progressHidden = 0;
    std::vector<TProgressView> progress;
    std::vector<TCommandProgress> commandProgress;  // what the taskbar button or launcher was told
    std::vector<std::size_t> boxesBeforeCommandProgress;  // how many boxes had been shown at each
    std::vector<std::pair<std::int64_t, std::int64_t>> restoreReports;
    bool postWaits = true;
    bool timerFiresAtOnce = true;
    bool loopEndsAtOnce = false;
    int timerMs = 0;
    std::function<void()> timer;  // a timer held by the test

    // Runs the calls posted so far without waiting for more.
    void RunPostedCalls() {
        while (PostedCalls() > 0)
            RunOnePostedCall();
    }
    std::size_t PostedCalls() {
        std::lock_guard lock(FMutex);
        return FCalls.size();
    }

private:
    // Waits for the next posted call and runs it; the calls are numbered in
    // the order posted, and a poster waits until its number has run.
    void RunOnePostedCall() {
        std::function<void()> call;
        std::uint64_t number = 0;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FCalls.empty(); });
            call = std::move(FCalls.front());
            FCalls.pop_front();
            number = ++FTaken;
        }
        const std::uint64_t outer = std::exchange(FRunning, number);
        call();
        FRunning = outer;
        std::lock_guard lock(FMutex);
        FRan = std::max(FRan, number);
        FChanged.notify_all();
    }
    // Lets the worker go on while the call that runs now waits for more calls.
    void ReleaseTheWorker() {
        std::lock_guard lock(FMutex);
        FRan = std::max(FRan, FRunning);
        FChanged.notify_all();
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FCalls;
    std::uint64_t FPosted = 0, FTaken = 0, FRan = 0, FRunning = 0;
    bool FQuit = false;
    const std::thread::id FUserInterfaceThread = std::this_thread::get_id();
};

}  // namespace norvane::test
