// SipHash-2-4 as the paper gives it: four 64-bit words of state from the key,
// two rounds of SipRound for each 8-byte word of the message, the length's low
// byte in the last word, then 0xff into v2 and four rounds.
#include "norvane/hash/siphash.h"

#include <bit>
#include <cstring>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

std::uint64_t Little64(const unsigned char* at) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | at[i];
    return word;
}

inline void SipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

}  // namespace

TSipHash::TSipHash(std::span<const unsigned char, kSipHashKeySize> key) {
    const std::uint64_t k0 = Little64(key.data()), k1 = Little64(key.data() + 8);
    FV0 = k0 ^ 0x736f6d6570736575ULL;  // "somepseudorandomlygeneratedbytes"
    FV1 = k1 ^ 0x646f72616e646f6dULL;
    FV2 = k0 ^ 0x6c7967656e657261ULL;
    FV3 = k1 ^ 0x7465646279746573ULL;
}

TSipHash::~TSipHash() {
    SecureZero(&FV0, sizeof FV0);
    SecureZero(&FV1, sizeof FV1);
    SecureZero(&FV2, sizeof FV2);
    SecureZero(&FV3, sizeof FV3);
    SecureZero(&FTail, sizeof FTail);
}

void TSipHash::Compress(std::uint64_t word) {
    FV3 ^= word;
    SipRound(FV0, FV1, FV2, FV3);
    SipRound(FV0, FV1, FV2, FV3);
    FV0 ^= word;
}

void TSipHash::Update(const void* data, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    std::size_t pending = static_cast<std::size_t>(FLength & 7);
    FLength += size;
    // Fill the word begun by an earlier piece.
    while (pending != 0 && size != 0) {
        FTail |= static_cast<std::uint64_t>(*at++) << (8 * pending);
        --size;
        if (++pending == 8) {
            Compress(FTail);
            FTail = 0;
            pending = 0;
        }
    }
    // Whole words in the state's registers, not through the object.
    std::uint64_t v0 = FV0, v1 = FV1, v2 = FV2, v3 = FV3;
    for (; size >= 8; at += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = Little64(at);
        v3 ^= word;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= word;
    }
    FV0 = v0, FV1 = v1, FV2 = v2, FV3 = v3;
    for (std::size_t i = 0; i < size; ++i)
        FTail |= static_cast<std::uint64_t>(at[i]) << (8 * (pending + i));
}

std::uint64_t TSipHash::Finish() {
    Compress(FTail | (FLength << 56));
    FV2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        SipRound(FV0, FV1, FV2, FV3);
    return FV0 ^ FV1 ^ FV2 ^ FV3;
}

std::uint64_t TSipHash::Of(std::span<const unsigned char, kSipHashKeySize> key,
                           std::span<const unsigned char> message) {
    TSipHash hash(key);
    hash.Update(message.data(), message.size());
    return hash.Finish();
}

}  // namespace norvane
