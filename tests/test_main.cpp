// Test entry: the signals as a shell gives them; the text formats,
// algorithms and component classes registered before any test, as at start-up.
#include <gtest/gtest.h>

#include "norvane/app/startup.h"
#include "support/process.h"

int main(int argc, char** argv) {
    norvane::test::StartFromDefaultSignals();
    norvane::RegisterStartup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
