// The MD5 transform with its four rounds, padding and bit count.
#include "hash/md5.h"

#include <cstring>

#include "core/byte_helpers.h"
#include "platform/secure_memory.h"

namespace norvane {
namespace {

constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

}  // namespace

MD5Context::~MD5Context() {
    SecureZero(FState, sizeof FState);
    SecureZero(FBuffer, sizeof FBuffer);
}

void MD5Context::Reset() {
    FState[0] = 0x67452301;
    FState[1] = 0xefcdab89;
    FState[2] = 0x98badcfe;
    FState[3] = 0x10325476;
    FBitsLow = FBitsHigh = 0;
    std::memset(FBuffer, 0, sizeof FBuffer);
}

void MD5Transform(std::uint32_t state[4], const unsigned char* block) {
    std::uint32_t x[16];
    std::memcpy(x, block, sizeof x);  // little-endian words
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int word;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d), word = i;
                break;
            case 1:
                f = (d & b) | (~d & c), word = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d, word = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d), word = (7 * i) % 16;
                break;
        }
        const std::uint32_t rotated = RotateLeft32(a + f + kSine[i] + x[word], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    SecureZero(x, sizeof x);
}

void MD5Context::Update(const void* data, std::int64_t size) {
    if (size <= 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t used = (FBitsLow >> 3) % 64;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) << 3;
    const std::uint32_t low = FBitsLow + static_cast<std::uint32_t>(bits);
    FBitsHigh += static_cast<std::uint32_t>(bits >> 32) + (low < FBitsLow ? 1 : 0);
    FBitsLow = low;
    std::size_t done = 0;
    const std::size_t total = static_cast<std::size_t>(size);
    if (used > 0) {
        const std::size_t room = 64 - used;
        if (total < room) {
            std::memcpy(FBuffer + used, bytes, total);
            return;
        }
        std::memcpy(FBuffer + used, bytes, room);
        MD5Transform(FState, FBuffer);
        done = room;
    }
    for (; done + 64 <= total; done += 64)
        MD5Transform(FState, bytes + done);
    std::memcpy(FBuffer, bytes + done, total - done);
}

void MD5Context::Finish(unsigned char digest[16]) {
    unsigned char length[8];
    std::memcpy(length, &FBitsLow, 4);
    std::memcpy(length + 4, &FBitsHigh, 4);
    const std::size_t used = (FBitsLow >> 3) % 64;
    static const unsigned char kPadding[64] = {0x80};
    Update(kPadding, static_cast<std::int64_t>(used < 56 ? 56 - used : 120 - used));
    Update(length, 8);
    std::memcpy(digest, FState, 16);
}

}  // namespace norvane
