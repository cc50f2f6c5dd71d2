// IDEA block transform and key schedules, the subkeys as native 16-bit words.
#include "norvane/cipher/idea.h"

#include <cstring>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

constexpr std::int32_t kIdeaScheduleSize = sizeof(TIdeaSchedule);
static_assert(kIdeaScheduleSize == 208);

// The published known answer of TCipher_IDEA. Crypto++'s IDEA, chained in
// cmCTS by scripts/reference_vectors.py, gives the same bytes.
const unsigned char kIdeaKnownAnswer[32] = {
    0x8C, 0x65, 0xCA, 0xD8, 0x43, 0xE7, 0x99, 0x93, 0xED, 0x41, 0xEA, 0x48, 0xFD, 0x66, 0x50, 0x94,
    0xA2, 0x25, 0x6D, 0xD7, 0xB1, 0xD0, 0x9A, 0x23, 0x3D, 0xD2, 0xE8, 0xEC, 0xC9, 0x45, 0x7F, 0x7E,
};

// Branch-free: both results are computed and one is selected, which on the
// serial chain of the byte-wise modes is faster than a predicted branch.
inline std::uint32_t Mul(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t p = a * b;
    const std::uint32_t lo = p & 0xFFFF, hi = p >> 16;
    const std::uint32_t product = (lo - hi + (lo < hi)) & 0xFFFF;
    const std::uint32_t withZero = (1 - a - b) & 0xFFFF;  // a or b stands for 65536
    return p != 0 ? product : withZero;
}

// The block transform; without WholeBlock only the first output word is formed.
template <bool WholeBlock = true>
inline __attribute__((always_inline)) std::uint64_t Transform(const std::uint16_t* k, std::uint64_t block) {
    std::uint32_t x1 = static_cast<std::uint32_t>(block >> 48);
    std::uint32_t x2 = static_cast<std::uint32_t>(block >> 32) & 0xFFFF;
    std::uint32_t x3 = static_cast<std::uint32_t>(block >> 16) & 0xFFFF;
    std::uint32_t x4 = static_cast<std::uint32_t>(block) & 0xFFFF;
    for (int r = 0; r < 8; ++r, k += 6) {
        x1 = Mul(x1, k[0]);
        x2 = (x2 + k[1]) & 0xFFFF;
        x3 = (x3 + k[2]) & 0xFFFF;
        x4 = Mul(x4, k[3]);
        std::uint32_t t2 = Mul(x1 ^ x3, k[4]);
        const std::uint32_t t1 = Mul(((x2 ^ x4) + t2) & 0xFFFF, k[5]);
        t2 = (t2 + t1) & 0xFFFF;
        x1 ^= t1;
        x4 ^= t2;
        const std::uint32_t newX2 = x3 ^ t1;
        x3 = x2 ^ t2;
        x2 = newX2;
    }
    // The output transformation crosses the middle words back.
    const std::uint64_t y1 = Mul(x1, k[0]);
    if constexpr (!WholeBlock) return y1 << 48;
    const std::uint64_t y2 = (x3 + k[1]) & 0xFFFF, y3 = (x2 + k[2]) & 0xFFFF, y4 = Mul(x4, k[3]);
    return (y1 << 48) | (y2 << 32) | (y3 << 16) | y4;
}

}  // namespace

std::uint16_t IdeaMultiply(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(Mul(a, b));
}

std::uint16_t IdeaInverse(std::uint16_t x) {
    if (x <= 1) return x;
    // Extended Euclid on 65537 and x.
    std::int64_t t0 = 0, t1 = 1, r0 = 65537, r1 = x;
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        std::int64_t next = r0 - q * r1;
        r0 = r1, r1 = next;
        next = t0 - q * t1;
        t0 = t1, t1 = next;
    }
    if (t0 < 0) t0 += 65537;
    return static_cast<std::uint16_t>(t0);
}

const TCipherClass TCipher_IDEA::Descriptor{"TCipher_IDEA", 8, 16, kIdeaScheduleSize, kIdeaKnownAnswer, &Create};

// The block as a big-endian 64-bit value: X1 in the high 16 bits.
std::uint64_t TCipher_IDEA::EncryptValue(const TIdeaSchedule& schedule, std::uint64_t block) {
    return Transform(schedule.encrypt, block);
}

unsigned char TCipher_IDEA::FirstByte(const TIdeaSchedule& schedule, std::uint64_t block) {
    return static_cast<unsigned char>(Transform<false>(schedule.encrypt, block) >> 56);
}

std::uint64_t TCipher_IDEA::DecryptValue(const TIdeaSchedule& schedule, std::uint64_t block) {
    return Transform(schedule.decrypt, block);
}

// The 52 encryption subkeys from the key padded with zeros to 16 bytes, then
// the 52 decryption subkeys.
void TCipher_IDEA::ExpandKey(TIdeaSchedule& k, const unsigned char* key, std::int64_t length) {
    unsigned char keyBytes[16] = {};
    if (length > 0) std::memcpy(keyBytes, key, static_cast<std::size_t>(length));
    std::uint16_t* z = k.encrypt;
    for (int i = 0; i < 8; ++i)
        z[i] = static_cast<std::uint16_t>(keyBytes[2 * i] << 8 | keyBytes[2 * i + 1]);
    SecureZero(keyBytes, sizeof keyBytes);
    for (int i = 0; i < 40; ++i) {
        const int g = i - i % 8;
        z[i + 8] = static_cast<std::uint16_t>(z[g + (i + 1) % 8] << 9 | z[g + (i + 2) % 8] >> 7);
    }
    for (int i = 41; i <= 44; ++i)
        z[i + 7] = static_cast<std::uint16_t>(z[i] << 9 | z[i + 1] >> 7);

    auto negate = [](std::uint16_t x) { return static_cast<std::uint16_t>(-x); };
    std::uint16_t* dk = k.decrypt;
    dk[0] = IdeaInverse(z[48]), dk[1] = negate(z[49]), dk[2] = negate(z[50]), dk[3] = IdeaInverse(z[51]);
    dk[4] = z[46], dk[5] = z[47];
    for (int r = 1; r <= 7; ++r) {
        std::uint16_t* d = dk + 6 * r;
        d[0] = IdeaInverse(z[48 - 6 * r]);
        d[1] = negate(z[50 - 6 * r]);
        d[2] = negate(z[49 - 6 * r]);
        d[3] = IdeaInverse(z[51 - 6 * r]);
        d[4] = z[46 - 6 * r];
        d[5] = z[47 - 6 * r];
    }
    dk[48] = IdeaInverse(z[0]), dk[49] = negate(z[1]), dk[50] = negate(z[2]), dk[51] = IdeaInverse(z[3]);
}

}  // namespace norvane
