// A user interface for driving the application in tests: it records what the
// application shows and answers file dialogs from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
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
    std::unique_ptr<TFileCommandObserver> FileProgress(const std::string&) override { return nullptr; }

    bool fileCommandsEnabled = true;
    bool passwordDialogShown = false;
    std::deque<std::optional<std::string>> answers;  // none: the dialog is cancelled
    std::vector<std::string> dialogsShown, messages, errors;
};

}  // namespace norvane::test
