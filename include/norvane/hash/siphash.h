// SipHash-2-4 (Aumasson and Bernstein, 2012): a keyed pseudo-random function
// of short messages with a 128-bit key and a 64-bit value. Fast on short
// inputs, which a hash of the 64-byte-block family is not, and without a
// key it tells nothing of the message: what the journal's sector hashes need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace norvane {

inline constexpr std::size_t kSipHashKeySize = 16;

class TSipHash {
public:
    explicit TSipHash(std::span<const unsigned char, kSipHashKeySize> key);
    ~TSipHash();
    TSipHash(const TSipHash&) = default;
    TSipHash& operator=(const TSipHash&) = default;

    // Messages come in any number of pieces; the value is that of their concatenation.
    void Update(const void* data, std::size_t size);
    // The value (its eight bytes little-endian are the published digest's); the
    // object is spent after it.
    std::uint64_t Finish();

    // The value of one message.
    static std::uint64_t Of(std::span<const unsigned char, kSipHashKeySize> key,
                            std::span<const unsigned char> message);

private:
    void Compress(std::uint64_t word);

    std::uint64_t FV0, FV1, FV2, FV3;
    std::uint64_t FTail = 0;     // the bytes of a word not yet whole, low byte first
    std::uint64_t FLength = 0;   // every byte so far
};

}  // namespace norvane
