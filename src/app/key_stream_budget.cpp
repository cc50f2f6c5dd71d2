// The default budget from the machine's memory and the process's limits, and
// sizes as the user writes them.
#include "app/key_stream_budget.h"

#include <algorithm>
#include <charconv>

#include "platform/memory_limit.h"
#include "norvane/platform/secret_region.h"

namespace norvane {
namespace {

// Limits the key stream's memory to an eighth of the machine's, or to a fixed ceiling if that is
// lower; a request can lower this budget but not raise it. Sizes are read and written through one
// unit table, whose largest-first order lets the naming pick the biggest unit that divides evenly.
struct TUnit {
    char letter;
    int shift;
};
constexpr TUnit kUnits[] = {{'G', 30}, {'M', 20}, {'K', 10}};

}  // namespace

std::int64_t KeyStreamBudgetWithin(std::uint64_t physicalMemory, std::optional<std::uint64_t> memoryLeft) {
    std::uint64_t budget = std::min<std::uint64_t>(physicalMemory / 8, kKeyStreamBudgetCeiling);
    if (memoryLeft) {
        const std::uint64_t headroom = kKeyStreamHeadroom;
        budget = std::min(budget, *memoryLeft > headroom ? (*memoryLeft - headroom) / 2 : 0);
    }
    return static_cast<std::int64_t>(budget);
}

std::int64_t KeyStreamBudgetNow() {
    return KeyStreamBudgetWithin(PhysicalMemoryBytes(), MemoryLeft(ProcessMemoryLimits()));
}

std::int64_t DefaultKeyStreamBudget() {
    static const std::int64_t budget = KeyStreamBudgetNow();
    return budget;
}

std::optional<std::int64_t> ParseByteSize(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        const char last = static_cast<char>(text.back() & ~0x20);  // the letter regardless of case
        // At most one letter is removed, since `last` keeps its value; "1KK" leaves "1K", which
        // fails below.
        for (const TUnit& unit : kUnits)
            if (last == unit.letter) {
                shift = unit.shift;
                text.remove_suffix(1);
            }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    // Checked before shifting, so the result cannot overflow: with G the largest value accepted is
    // 2^32.
    if (value > (std::int64_t{1} << 62) >> shift) return std::nullopt;
    return value << shift;
}

std::int64_t KeyStreamBudget(std::optional<std::int64_t> asked) {
    const std::int64_t budget = DefaultKeyStreamBudget();
    return asked ? std::min(*asked, budget) : budget;
}

std::string ByteSizeName(std::int64_t bytes) {
    // 1572864 is no whole number of G or M, so it becomes "1536K". Zero divides by every unit and
    // is kept out to read "0".
    for (const TUnit& unit : kUnits)
        if (bytes > 0 && bytes % (std::int64_t{1} << unit.shift) == 0)
            return std::to_string(bytes >> unit.shift) + unit.letter;
    return std::to_string(bytes);
}

}  // namespace norvane
