// The command-line tests' fixture.
#include "support/cli_fixture.h"

#include <filesystem>

#include "app/desktop/application.h"
#include "norvane/core/windows1252.h"
#include "support/fake_user_interface.h"

namespace norvane::test {

void CliTest::SetUp() {
    WriteFile(passwordFile, "secret\n");
}

ProcessResult CliTest::Run(const std::vector<std::string>& arguments, const std::string& input) {
    std::vector<std::string> command{CliPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, input);
}

ProcessResult CliTest::Shell(const std::string& script, const std::string& input) {
    return RunProcess({"/bin/bash", "-c", "cd " + Quote(dir.Root().string()) + " && CLI=" + Quote(CliPath()) + " && " + script},
                      input);
}

std::string CliTest::File(const std::string& name, const std::string& content) {
    WriteFile(dir.Path(name), content);
    return dir.Path(name);
}

std::string CliTest::ViaApplication(const std::string& content, const std::string& password) {
    FakeUserInterface ui;
    ui.passwordAgain = std::string(Windows1252ToUtf8(password).view());  // as typed in the second entry
    TNorvaneApplication app(ui, "/");
    app.PasswordDlg().Password.SetText(password);
    app.OKBtnClick();
    TempDir scratch;
    const std::string name = scratch.Path("via-application");
    WriteFile(name, content);
    ui.answers.push_back(name);
    app.Button1Click();
    return ReadFile(name);
}

std::map<std::string, std::string> CliTest::Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Root())) {
        const std::string name = std::filesystem::relative(entry.path(), dir.Root()).string();
        entries[name] = entry.is_regular_file() && !entry.is_symlink() ? ReadFile(entry.path().string()) : "(other)";
    }
    return entries;
}

std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace norvane::test
