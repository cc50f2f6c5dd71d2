// A user interface for driving the application in tests: it records what the
// application shows, answers file dialogs and questions from a script, and
// runs file commands at once.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"

namespace norvane::test {

class FakeUserInterface : public TUserInterface {
public:
    void SetFileCommandsEnabled(bool enabled) override { fileCommandsEnabled = enabled; }
    void ShowPasswordDialog() override { passwordDialogShown = true; }
    void HidePasswordDialog() override { passwordDialogShown = false; }
    bool ExecuteFileDialog(TFileDialog& dialog) override {
        dialogsShown.push_back(dialog.Name() + " in " + dialog.InitialDir);
        std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer) dialog.FileName = *answer;
        return answer.has_value();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        return yes;
    }
    TCommandChoice AskCommand(const std::string& question) override {
        questions.push_back(question);
        return command;
    }
    // Runs the work at once; `duringCommand`, when set, runs at its first
    // progress report, as a user acting while the command runs.
    TFileCommandResult RunFileCommand(const std::string&, const TFileCommandWork& work) override {
        Observer observer(*this);
        return work(&observer);
    }
    void CancelFileCommand() override { cancelled = true; }
    void EndProgram() override { ++programEnds; }

    bool fileCommandsEnabled = true;
    bool passwordDialogShown = false;
    std::deque<std::optional<std::string>> answers;  // none: the dialog is cancelled
    std::vector<std::string> dialogsShown, messages, errors, questions;
    bool yes = true;  // the answer to every question
    TCommandChoice command = TCommandChoice::Neither;  // the answer to "which command?"
    std::function<void()> duringCommand;
    bool cancelled = false;
    int programEnds = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> restoreReports;

private:
    class Observer : public TFileCommandObserver {
    public:
        explicit Observer(FakeUserInterface& ui) : FUi(ui) {}
        bool Progress(std::int64_t, std::int64_t) override {
            if (auto act = std::exchange(FUi.duringCommand, nullptr)) act();
            return !FUi.cancelled;
        }
        void RestoreProgress(std::int64_t done, std::int64_t total) override {
            FUi.restoreReports.emplace_back(done, total);
        }

    private:
        FakeUserInterface& FUi;
    };
};

}  // namespace norvane::test
