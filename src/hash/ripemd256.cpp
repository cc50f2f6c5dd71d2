// The RIPEMD-256 compression: two lines of four rounds with the RIPEMD-128
// functions, exchanging one word pair after each round.
#include "norvane/hash/ripemd256.h"

#include <bit>
#include <cstring>

#include "norvane/core/byte_helpers.h"

namespace norvane {
namespace {

constexpr TChainingWords kRipemd256Initial = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                              0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567};

// Message word order and rotation of each step, left line then right line.
constexpr unsigned char kLeftWord[64] = {
    0, 1,  2,  3, 4, 5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7, 4, 13, 1,  10, 6, 15, 3, 12, 0, 9, 5,  2,  14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0,  6,  13, 11, 5,  12, 1, 9, 11, 10, 0,  8, 12, 4, 13, 3, 7, 15, 14, 5,  6,  2};
// In both tables each run of 16 entries is a permutation of 0 to 15, so every message word enters
// each line exactly once per round.
constexpr unsigned char kRightWord[64] = {
    5,  14, 7, 0, 9, 2,  11, 4, 13, 6, 15, 8, 1,  10, 3, 12, 6, 11, 3, 7, 0, 13, 5,  10, 14, 15, 8, 12, 4, 9, 1,  2,
    15, 5,  1, 3, 7, 14, 6,  9, 11, 8, 12, 2, 10, 0,  4, 13, 8, 6,  4, 1, 3, 11, 15, 0,  5,  12, 2, 13, 9, 7, 10, 14};
// Indexed by the same step number as the word tables, so the tables must stay aligned. The
// rotations run from 5 to 15, never 0 or 32.
constexpr unsigned char kLeftShift[64] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
                                          7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
                                          11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
                                          11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12};
constexpr unsigned char kRightShift[64] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
                                           9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
                                           9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
                                           15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8};
// One constant per round. The zero comes first on the left and last on the right, which in both
// lines is the round that uses x ^ y ^ z.
constexpr std::uint32_t kLeftConstant[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
constexpr std::uint32_t kRightConstant[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

inline std::uint32_t F(int function, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    switch (function) {
        case 0:
            return x ^ y ^ z;
        case 1:
            return (x & y) | (~x & z);
        case 2:
            return (x | ~y) ^ z;
        default:
            return (x & z) | (y & ~z);
    }
}

struct Line {
    std::uint32_t a, b, c, d;
    void Step(std::uint32_t f, std::uint32_t word, std::uint32_t constant, int shift) {
        const std::uint32_t t = std::rotl(a + f + word + constant, shift);
        a = d;
        d = c;
        c = b;
        b = t;
    }
};

// Exchanged after rounds 1 to 4: A, B, C, D with their right-line twins.
std::uint32_t Line::*const kExchanged[4] = {&Line::a, &Line::b, &Line::c, &Line::d};

// The RIPEMD-256 digest of the known-answer input as Crypto++ computes it
// (scripts/reference_vectors.py).
const unsigned char kRipemd256KnownAnswer[32] = {
    0xC3, 0xB1, 0xD7, 0xAC, 0xA8, 0x9A, 0x47, 0x7A, 0x38, 0xD3, 0x6D, 0x39, 0xEF, 0x00, 0xFB, 0x45,
    0xFC, 0x4E, 0xC3, 0x1A, 0x71, 0x21, 0xDB, 0x9E, 0x1C, 0x76, 0xC5, 0xDE, 0x99, 0x88, 0x18, 0xC2,
};

}  // namespace

const THashClass THash_RipeMD256::Descriptor{"THash_RipeMD256", 32, kRipemd256KnownAnswer, &Create};

const TChainingWords& THash_RipeMD256::InitialChaining() const {
    return kRipemd256Initial;
}

// Two lines of four rounds with the RIPEMD-128 functions.
void THash_RipeMD256::CompressBlock(const unsigned char* block) {
    std::uint32_t x[16];
    // Copying lets the block start at any address, aligned or not.
    std::memcpy(x, block, sizeof x);  // little-endian words
    Line left{FChaining[0], FChaining[1], FChaining[2], FChaining[3]};
    Line right{FChaining[4], FChaining[5], FChaining[6], FChaining[7]};
    for (int round = 0; round < 4; ++round) {
        for (int i = 16 * round; i < 16 * round + 16; ++i) {
            // F reads b, c and d before Step moves them. At i = 16, for example, the left line
            // takes word 7 rotated by 7, and the right line word 6 rotated by 9.
            left.Step(F(round, left.b, left.c, left.d), x[kLeftWord[i]], kLeftConstant[round], kLeftShift[i]);
            right.Step(F(3 - round, right.b, right.c, right.d), x[kRightWord[i]], kRightConstant[round],
                       kRightShift[i]);
        }
        // This is the only contact between the lines; without it the halves would be two separate
        // 128-bit results. The last exchange comes before the additions, so FChaining[3] receives
        // the d that the right line computed.
        std::swap(left.*kExchanged[round], right.*kExchanged[round]);
    }
    // Additions wrap modulo 2^32 and bring in the previous chaining value, which links each block
    // to those before it.
    FChaining[0] += left.a, FChaining[1] += left.b, FChaining[2] += left.c, FChaining[3] += left.d;
    FChaining[4] += right.a, FChaining[5] += right.b, FChaining[6] += right.c, FChaining[7] += right.d;
}

}  // namespace norvane
