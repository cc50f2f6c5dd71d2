// Clock readings from std::chrono.
#include "platform/clock.h"

#include <chrono>

namespace norvane {

// Takes the time of day from the system clock, which can be set, and the counter from the steady
// clock, which never runs backwards.
std::uint32_t UtcMillisecondsOfDay() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    // 90,000,000 ms leaves 3,600,000, which is 01:00.
    return static_cast<std::uint32_t>(sinceEpoch.count() % (24LL * 60 * 60 * 1000));
}

std::uint64_t HighResolutionCounter() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace norvane
