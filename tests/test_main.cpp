// Test entry: the signals as a shell gives them; the text formats,
// algorithms and component classes registered before any test, as at start-up.
// The programs' state folder (where journals and their pointers go) is one of
// the test run's own, never the user's.
#include <gtest/gtest.h>

#include "norvane/app/startup.h"
#include "support/process.h"

int main(int argc, char** argv) {
    norvane::test::StartFromDefaultSignals();
    const norvane::test::OwnStateFolder state;
    norvane::RegisterStartup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
