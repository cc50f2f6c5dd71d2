// Work that must fail: its exception's message, or a test failure when it
// ends without one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace norvane::test {

// Runs `work`, which must raise an E; gives the message of what it raised
// ("" and a failure of the test when it raised nothing).
template <class E, class Work>
std::string MessageOfFailure(Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "ended without an exception";
    return "";
}

}  // namespace norvane::test
