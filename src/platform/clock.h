// The clock: time of day in UTC and a high-resolution counter.
#pragma once

#include <cstdint>

namespace norvane {

// Milliseconds since midnight, coordinated universal time.
std::uint32_t UtcMillisecondsOfDay();
// A 64-bit monotonic counter of high resolution (nanoseconds).
std::uint64_t HighResolutionCounter();

}  // namespace norvane
