// How much of the key stream a session keeps in memory: by default an eighth
// of the machine's memory and at most 1 GiB; a user may ask for less, never
// for more. Sizes are written as a number of bytes with an optional K, M or G
// (KiB, MiB, GiB) after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

inline constexpr std::int64_t kKeyStreamBudgetCeiling = std::int64_t{1} << 30;

// min(physical memory / 8, 1 GiB); 0 on a system that does not say how much memory it has.
std::int64_t DefaultKeyStreamBudget();

// The bytes a size names ("0", "4096", "64M", "1G"), or none for anything else.
std::optional<std::int64_t> ParseByteSize(std::string_view text);

// The budget for a size the user asked for (none: the default); never more than the default.
std::int64_t KeyStreamBudget(std::optional<std::int64_t> asked);

// A size as ParseByteSize reads it back, in the largest unit that divides it ("64M").
std::string ByteSizeName(std::int64_t bytes);

}  // namespace norvane
