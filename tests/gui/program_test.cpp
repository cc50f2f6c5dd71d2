// The desktop program as a process: --version, --help and a command line it
// does not take (a --keep-key-stream that is no size among them) answered
// without a display, and no display said in its own words; a file to open is
// taken, after a budget; the signals that would end it end it in order.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "norvane/version.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The program run with no display at all.
test::ProcessResult WithoutDisplay(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                     "QT_QPA_PLATFORM", test::kGuiPath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return test::RunProcess(command);
}

TEST(Program, VersionAndHelpNeedNoDisplay) {
    const test::ProcessResult version = WithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("norvane ") + NORVANE_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    const test::ProcessResult help = WithoutDisplay({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: norvane [--help | --version | [--keep-key-stream SIZE] [--encrypt | --decrypt] [--] [FILE...]]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("--keep-key-stream SIZE  keep at most SIZE bytes"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(Program, AnOptionItDoesNotTakeIsRefusedWithoutADisplay) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frobnicate"}, {"-platform", "nonexistent"}, {"a.txt", "--encrypt"},
          {"--encrypt"},
          {"--keep-key-stream", "lots"}, {"--keep-key-stream=-1"}, {"--keep-key-stream"}, {"--version", "extra"},
          {"--help", "notes.txt"}}) {
        const test::ProcessResult run = WithoutDisplay(arguments);
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: norvane [--help | --version | [--keep-key-stream SIZE] [--encrypt | --decrypt] [--] [FILE...]]\n"), std::string::npos) << run.err;
    }
}

TEST(Program, WithoutADisplayItSaysSoAndNamesTheToolThatNeedsNone) {
    struct Case {
        const char* label;
        std::vector<std::string> environment;  // for env, after the display's variables are taken away
    };
    const Case cases[] = {
        {"no display set", {}},
        // Display number 65000 has no socket, nor a TCP port (6000 + 65000 is past the last one).
        {"a display that cannot be opened", {"DISPLAY=:65000"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                         "QT_QPA_PLATFORM"};
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        command.push_back(test::kGuiPath);
        const test::ProcessResult run = test::RunProcess(command);
        EXPECT_EQ(run.status, 1) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.label;
        EXPECT_EQ(run.err.rfind("norvane: ", 0), 0u) << c.label << ": " << run.err;
        EXPECT_NE(run.err.find("display"), std::string::npos) << c.label << ": " << run.err;
        EXPECT_NE(run.err.find("norvane-cli"), std::string::npos) << c.label << ": " << run.err;
        EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << c.label << ": " << run.err;
    }
}

TEST(Program, AFileToOpenStartsTheProgram) {
    // Still running after two seconds is the pass: it waits for the password
    // before it opens the file.
    test::TempDir dir;
    test::WriteFile(dir.Path("notes.txt"), "notes");
    const test::ProcessResult run = test::RunProcess(
        {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "/usr/bin/timeout", "2", test::kGuiPath,
                          "--keep-key-stream=16M", dir.Path("notes.txt")});
    EXPECT_EQ(run.status, 124) << run.err;
}

// A misspelt setting is named, with its line, rather than skipped: the key
// stream the user asked to keep nothing of is not kept at the default.
TEST(Program, AMisspeltSettingIsNamed) {
    test::TempDir config;
    std::filesystem::create_directories(config.Root() / "norvane");
    test::WriteFile(config.Path("norvane/norvane.conf"), "# none kept\nkeep-key-streams = 0\n");
    const test::ProcessResult run =
        test::RunProcess({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config.Root().string(),
                          "/usr/bin/timeout", "2", test::kGuiPath});
    EXPECT_EQ(run.status, 124) << run.err;  // still running: the box, then the password dialog
    EXPECT_EQ(run.err.find("norvane: " + config.Path("norvane/norvane.conf") +
                           ", line 2: 'keep-key-streams' is not a setting; the one setting is keep-key-stream\n"
                           "norvane: The key stream is not kept.\n"),
              0u)
        << run.err;
}

TEST(Program, EndedByASignalItExitsWithTheSignalsStatus) {
    // SIGTERM after two seconds, the password dialog open; the status as norvane-cli's: 128 + 15.
    const test::ProcessResult run =
        test::RunProcess({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "/usr/bin/timeout", "--preserve-status", "-s",
                          "TERM", "2", test::kGuiPath});
    EXPECT_EQ(run.status, 128 + 15) << run.err;
}

// Every signal that would end it, sent by another process, ends it in order
// with 128 + its number, as norvane-cli: Ctrl-\\ in its terminal (SIGQUIT),
// SIGUSR1, a fault signal from outside, 32 (which glibc keeps for itself), a
// real-time one (not the last, which valgrind keeps for itself when it runs
// the tests). It holds no core dump limit above zero meanwhile.
TEST(Program, EverySignalThatWouldEndItEndsItInOrderWithoutACoreDump) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a hang guard only
    for (const int signal : {SIGQUIT, SIGUSR1, SIGSEGV, 32, (SIGRTMIN + SIGRTMAX) / 2}) {
        test::RunningProcess program({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", test::kGuiPath});
        // 32 is set last, through the kernel: then all are (a sanitizer's own
        // handler of SIGSEGV is there from the start).
        ASSERT_TRUE(program.WaitUntilCatching(test::kGuiPath, 32, guard) &&
                    program.WaitUntilCatching(test::kGuiPath, signal, guard))
            << signal;
        const std::string limits = test::ReadFile("/proc/" + std::to_string(program.Id()) + "/limits");
        EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos) << limits;
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), 128 + signal) << signal;
        EXPECT_FALSE(program.EndedBySignal()) << signal;
    }
}

}  // namespace
}  // namespace norvane
