// File dialogs and message boxes answered from a script, for driving the
// windows through their real widgets.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/app_components.h"
#include "app/gui/dialogs.h"

namespace norvane::test {

class ScriptedDialogs : public TDialogs {
public:
    bool ExecuteFileDialog(QWidget*, TFileDialog& state, bool save) override {
        fileDialogs.push_back((save ? "save: " : "open: ") + state.Title);
        std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer) state.FileName = *answer;
        return answer.has_value();
    }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    void ShowError(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> fileDialogs, messages, errors;
};

}  // namespace norvane::test
