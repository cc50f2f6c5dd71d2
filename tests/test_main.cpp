// Test entry: the signals as a shell gives them; the text formats,
// algorithms and component classes registered before any test, as at start-up.
// The programs' state folder (where journals and their pointers go) is one of
// the test run's own, never the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "norvane/app/startup.h"
#include "support/process.h"

int main(int argc, char** argv) {
    norvane::test::StartFromDefaultSignals();
#ifndef _WIN32
    const std::filesystem::path state =
        std::filesystem::temp_directory_path() / ("norvane-test-state-" + std::to_string(::getpid()));
    std::filesystem::create_directories(state);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
#endif
    norvane::RegisterStartup();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#ifndef _WIN32
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
#endif
    return status;
}
