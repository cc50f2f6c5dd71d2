// The journal region of the test build of the tool (norvane-cli-held): one
// MiB instead of eight, so that kills in several regions need few bytes.
#pragma once

#include <cstdint>

namespace norvane::test {

inline constexpr std::int64_t kHeldJournalRegion = 1 << 20;

}  // namespace norvane::test
