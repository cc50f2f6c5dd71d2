// THash_MD5: RFC 1321's compression on the first four chaining words, with the
// family's feeding, padding and little-endian bit count.
#include "norvane/hash/md5_hash.h"

#include <bit>
#include <cstring>

#include "norvane/core/byte_helpers.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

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

constexpr TChainingWords kMd5Initial = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0, 0, 0, 0};

// The MD5 digest of the known-answer input as Python's hashlib computes it
// (scripts/reference_vectors.py).
const unsigned char kMd5KnownAnswer[16] = {0x3E, 0xD8, 0x34, 0x8C, 0xD2, 0xA4, 0x45, 0xD6,
                                           0x75, 0x5D, 0x4B, 0xC9, 0xFE, 0xDC, 0xC2, 0xC6};

// The MD5 compression of one 64-byte block into the first four chaining words.
void Compress(std::uint32_t state[4], const unsigned char* block) {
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
        const std::uint32_t rotated = std::rotl(a + f + kSine[i] + x[word], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    SecureZero(x, sizeof x);
}

}  // namespace

const THashClass THash_MD5::Descriptor{"THash_MD5", 16, kMd5KnownAnswer, &Create};

// The four words of RFC 1321, then four zeros that MD5 never reads.
const TChainingWords& THash_MD5::InitialChaining() const {
    return kMd5Initial;
}

void THash_MD5::CompressBlock(const unsigned char* block) {
    Compress(FChaining, block);
}

}  // namespace norvane
