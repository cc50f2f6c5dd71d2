// The main window's taskbar button as the shell is told of a file command:
// nothing before the shell has made the button, then the command as it stands;
// normal, paused, error and none by stage; a flash at the end of a long
// command while the program is not active. The shell's calls are recorded.
#include "win32/taskbar_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane::win32 {
namespace {

class RecordedButton : public TTaskbarButton {
public:
    explicit RecordedButton(std::vector<std::string>& calls) : FCalls(calls) {}
    void Created() override { FCalls.push_back("created"); }
    void SetProgressState(TState state) override {
        FCalls.push_back(state == TState::Normal   ? "normal"
                         : state == TState::Paused ? "paused"
                         : state == TState::Error  ? "error"
                                                   : "none");
    }
    void SetProgressValue(int percent) override { FCalls.push_back(std::to_string(percent) + "%"); }
    void Flash() override { FCalls.push_back("flash"); }

private:
    std::vector<std::string>& FCalls;
};

TCommandProgress State(TCommandStage stage, int percent = 0, std::string result = {}, bool ranLong = false) {
    TCommandProgress progress;
    progress.stage = stage;
    progress.percent = percent;
    progress.result = std::move(result);
    progress.ranLong = ranLong;
    return progress;
}

TEST(TaskbarProgress, TheButtonFollowsTheCommandOnceTheShellHasMadeIt) {
    std::vector<std::string> calls;
    TTaskbarProgress taskbar(std::make_unique<RecordedButton>(calls));
    taskbar.Show(State(TCommandStage::Running, 10), true);
    EXPECT_TRUE(calls.empty()) << "the shell has no button yet to show it on";
    taskbar.ButtonCreated();
    taskbar.Show(State(TCommandStage::Running, 25), true);
    taskbar.Show(State(TCommandStage::Stopping, 30), true);
    taskbar.Show(State(TCommandStage::Failed, 0, "Not encrypted - f\nCannot write file f.", false), true);
    taskbar.Show(State(TCommandStage::Ended), true);
    // Explorer started anew: the new button is told nothing, for nothing runs.
    taskbar.ButtonCreated();
    EXPECT_EQ(calls, (std::vector<std::string>{"created", "normal", "10%", "normal", "25%", "paused", "30%", "error",
                                               "none", "created"}));
}

TEST(TaskbarProgress, ALongCommandThatEndsWhileTheProgramIsNotActiveFlashesTheButton) {
    struct Case {
        const char* label;
        TCommandStage stage;
        std::string result;
        bool ranLong, active, flashes;
    };
    const Case cases[] = {
        {"long, elsewhere", TCommandStage::Ended, "Encrypted - f", true, false, true},
        {"failed, long, elsewhere", TCommandStage::Failed, "Not encrypted - f", true, false, true},
        {"short", TCommandStage::Ended, "Encrypted - f", false, false, false},
        {"looked at", TCommandStage::Ended, "Encrypted - f", true, true, false},
        {"nothing to tell", TCommandStage::Ended, "", true, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        TTaskbarProgress taskbar(std::make_unique<RecordedButton>(calls));
        taskbar.ButtonCreated();
        taskbar.Show(State(c.stage, 0, c.result, c.ranLong), c.active);
        EXPECT_EQ(calls.back() == "flash", c.flashes) << c.label;
    }
}

// The shell's own taskbar list on a real window: asked for after the button
// exists, and every call made on it, whether the shell shows it or not.
TEST(TaskbarProgress, TheShellsTaskbarListTakesTheCalls) {
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"NORVANE", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    {
        TTaskbarProgress taskbar(ShellTaskbarButton(window));
        taskbar.ButtonCreated();
        taskbar.Show(State(TCommandStage::Running, 40), false);
        taskbar.Show(State(TCommandStage::Stopping, 20), false);
        taskbar.Show(State(TCommandStage::Ended, 0, "Encrypted - f", true), false);
    }
    ::DestroyWindow(window);
}

}  // namespace
}  // namespace norvane::win32
