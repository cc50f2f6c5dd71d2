// Small byte and word functions shared by the hashes and the ciphers.
#pragma once

#include <cstdint>
#include <cstring>

namespace norvane {

// destination[i] = a[i] ^ b[i]; the destination may be a or b.
void XorBuffers(const void* a, const void* b, std::int64_t count, void* destination);
// 0 when the first count bytes agree, else a[i] - b[i] (unsigned bytes) at the first difference.
int CompareBytes(const void* a, const void* b, std::int64_t count);

constexpr std::uint32_t SwapBytes32(std::uint32_t word) {
    return __builtin_bswap32(word);
}
// Byte-reverses count 32-bit words, last to first; source and destination may be one buffer.
void SwapBytes32Buffer(const void* source, void* destination, std::int64_t count);

// Eight bytes as a number, the first byte the most significant, and back.
inline std::uint64_t LoadBigEndian64(const unsigned char* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return __builtin_bswap64(value);
}
inline void StoreBigEndian64(unsigned char* bytes, std::uint64_t value) {
    value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, 8);
}

// Replaces each byte by the top byte of a linear congruential state that the
// old byte was XORed into; returns the final state (the seed when nothing ran).
std::uint32_t RandomizeBuffer(std::uint32_t seed, void* buffer, std::int64_t count);
// UTC milliseconds of the day XOR both halves of the high-resolution counter.
std::uint32_t TimeSeed();

}  // namespace norvane
