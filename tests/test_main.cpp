// Test entry: the text formats are registered before any test, as at start-up.
#include <gtest/gtest.h>

#include "core/string_format.h"

int main(int argc, char** argv) {
    norvane::RegisterStandardStringFormats();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
