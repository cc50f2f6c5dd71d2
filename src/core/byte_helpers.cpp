// The shared byte functions.
#include "norvane/core/byte_helpers.h"

#include <cstring>

#include "platform/clock.h"

namespace norvane {

// Plain loops over raw memory that keep no state of their own: a caller goes on with a random run
// by passing the returned state in as the next seed.
void XorBuffers(const void* a, const void* b, std::int64_t count, void* destination) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    auto* d = static_cast<unsigned char*>(destination);
    for (std::int64_t i = 0; i < count; ++i)
        d[i] = static_cast<unsigned char>(x[i] ^ y[i]);
}

int CompareBytes(const void* a, const void* b, std::int64_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Compared as unsigned bytes, so 0x80 ranks above 0x7F; a count of 0 or less gives 0.
    for (std::int64_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return int{x[i]} - int{y[i]};
    return 0;
}

void SwapBytes32Buffer(const void* source, void* destination, std::int64_t count) {
    const auto* s = static_cast<const unsigned char*>(source);
    auto* d = static_cast<unsigned char*>(destination);
    // Going downwards lets the destination overlap the source at a higher address, since each
    // write then touches only words already read.
    for (std::int64_t i = count - 1; i >= 0; --i) {
        std::uint32_t word;
        // Copying through a local word means neither buffer has to be aligned to four bytes.
        std::memcpy(&word, s + 4 * i, 4);
        word = SwapBytes32(word);
        std::memcpy(d + 4 * i, &word, 4);
    }
}

std::uint32_t RandomizeBuffer(std::uint32_t seed, void* buffer, std::int64_t count) {
    if (buffer == nullptr || count <= 0) return seed;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t state = seed;
    for (std::int64_t i = 0; i < count; ++i) {
        state ^= bytes[i];
        // Wraps modulo 2^32. With seed 0 and a first byte of 1 the state becomes 0x08088406, so
        // the byte turns into 8.
        state = state * 134775813u + 1u;
        bytes[i] = static_cast<unsigned char>(state >> 24);
    }
    return state;
}

std::uint32_t TimeSeed() {
    const std::uint64_t counter = HighResolutionCounter();
    return UtcMillisecondsOfDay() ^ static_cast<std::uint32_t>(counter) ^ static_cast<std::uint32_t>(counter >> 32);
}

}  // namespace norvane
