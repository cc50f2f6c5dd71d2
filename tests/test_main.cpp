// Test entry: the text formats, algorithms and component classes are
// registered before any test, as at start-up.
#include <gtest/gtest.h>

#include "norvane/app/startup.h"

int main(int argc, char** argv) {
    norvane::RegisterStartup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
