// The desktop program as a process: --version and --help without a display,
// and every other argument ignored.
#include <gtest/gtest.h>

#include "norvane/version.h"
#include "support/process.h"

namespace norvane {
namespace {

// The program run with no display at all.
test::ProcessResult WithoutDisplay(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                     "QT_QPA_PLATFORM", NORVANE_GUI_PATH};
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
    EXPECT_EQ(help.out.rfind("Usage: norvane [--help | --version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(Program, AnyOtherArgumentDoesNothing) {
    // Still running after two seconds is the pass: not a usage error, and the
    // window system's own options are not read either (this platform does not exist).
    const test::ProcessResult run =
        test::RunProcess({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "/usr/bin/timeout", "2", NORVANE_GUI_PATH,
                          "--frobnicate", "-platform", "nonexistent", "notes.txt"});
    EXPECT_EQ(run.status, 124) << run.err;
}

}  // namespace
}  // namespace norvane
