// File dialogs, message boxes and the second password entry answered from a
// script, for driving the windows through their real widgets.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "norvane/app/app_components.h"
#include "qt/dialogs.h"

namespace norvane::test {

class ScriptedDialogs : public TDialogs {
public:
    bool ExecuteFileDialog(QWidget*, TFileDialog& state) override {
        fileDialogs.push_back((state.Kind == TFileDialogKind::Save ? "save: " : "open: ") + state.Title);
        initialDirs.push_back(state.InitialDir);
        std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer) state.FileName = *answer;
        return answer.has_value();
    }
    void ShowMessage(QWidget*, const QString& text) override {
        messages.push_back(text.toStdString());
        if (onMessage) onMessage();
    }
    void ShowError(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }
    bool Ask(QWidget*, const QString& question) override {
        questions.push_back(question.toStdString());
        if (onQuestion) onQuestion();
        return yes;
    }
    TCommandChoice AskCommand(QWidget*, const QString& question) override {
        questions.push_back(question.toStdString());
        return command;
    }
    TRecoveryChoice AskRecovery(QWidget*, const QString& question) override {
        questions.push_back(question.toStdString());
        return recovery;
    }
    TEachChoice AskEach(QWidget*, const QString& question) override {
        questions.push_back(question.toStdString());
        if (onQuestion) onQuestion();
        return yes ? TEachChoice::Yes : TEachChoice::No;
    }
    bool AskPasswordAgain(QWidget*, const std::function<void(std::u16string_view)>& typed) override {
        if (!passwordAgain) return false;
        typed(passwordAgain->toStdU16String());
        return true;
    }
    void DismissQuestion() override { ++dismissed; }
    void CloseBoxes() override { ++closed; }

    std::deque<std::optional<std::string>> answers;  // none: the dialog is cancelled
    std::vector<std::string> fileDialogs, messages, errors, questions;
    std::vector<std::string> initialDirs;  // the folder each file dialog opened in
    bool yes = true;                        // the answer to every question
    TCommandChoice command = TCommandChoice::Neither;  // the answer to "which command?"
    TRecoveryChoice recovery = TRecoveryChoice::Later;  // the answer to "what of this half-done file?"
    std::optional<QString> passwordAgain;   // the second entry; none: cancelled
    std::function<void()> onMessage;        // while the message box is open
    std::function<void()> onQuestion;       // while the question is open
    int dismissed = 0, closed = 0;
};

}  // namespace norvane::test
