// How much of the key stream a session keeps in memory: by default an eighth
// of the machine's memory and at most 1 GiB, and less where the system holds
// the process to less memory than that (a control group, a resource limit, a
// job); a user may ask for less, never for more. Sizes are written as a
// number of bytes with an optional K, M or G (KiB, MiB, GiB) after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

inline constexpr std::int64_t kKeyStreamBudgetCeiling = std::int64_t{1} << 30;
// Of the memory that the process's limits leave, what the kept stream never
// takes: this much for the program's own working memory (its threads'
// stacks, the content recogniser's database, the buffers of the files in
// flight, the desktop program's windows), and then half of the rest, for
// what grows with the work (the file cache of the bytes written, which a
// control group counts until they are on the disk) and for the other
// processes that share the limit.
inline constexpr std::int64_t kKeyStreamHeadroom = std::int64_t{64} << 20;

// The default for a machine of `physicalMemory` bytes where the process's
// limits leave `memoryLeft` bytes (none: no limit): min(physical memory / 8,
// 1 GiB, (memory left - headroom) / 2), at least 0.
std::int64_t KeyStreamBudgetWithin(std::uint64_t physicalMemory, std::optional<std::uint64_t> memoryLeft);
// The default for this process, as its limits stood when it was first asked
// for (the programs ask at their start), so that it is one value for the
// whole run; 0 on a system that does not say how much memory it has.
std::int64_t DefaultKeyStreamBudget();
// The same rule for the memory the limits leave now: where the kept stream's
// memory is reserved, long after the start in the desktop program.
std::int64_t KeyStreamBudgetNow();

// The bytes a size names ("0", "4096", "64M", "1G"), or none for anything else.
std::optional<std::int64_t> ParseByteSize(std::string_view text);

// The budget for a size the user asked for (none: the default); never more than the default.
std::int64_t KeyStreamBudget(std::optional<std::int64_t> asked);

// A size as ParseByteSize reads it back, in the largest unit that divides it ("64M").
std::string ByteSizeName(std::int64_t bytes);

}  // namespace norvane
