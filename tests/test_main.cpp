// Test entry: the text formats, algorithms and component classes are
// registered before any test, as at start-up.
#include <gtest/gtest.h>

#include "core/string_format.h"
#include "managers/algorithm_registry.h"
#include "managers/component_classes.h"

int main(int argc, char** argv) {
    norvane::RegisterStandardStringFormats();
    norvane::RegisterStandardAlgorithms();
    norvane::RegisterManagerComponentClasses();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
