// Blowfish rounds and key schedule, the words in native order.
#include "norvane/cipher/blowfish.h"

#include <cstring>

#include "cipher/blowfish_tables.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

constexpr std::int32_t kBlowfishScheduleSize = sizeof(TBlowfishSchedule);
static_assert(kBlowfishScheduleSize == 4168);

// The published known answer of TCipher_Blowfish. Crypto++'s Blowfish, chained
// in cmCTS by scripts/reference_vectors.py, gives the same bytes.
const unsigned char kBlowfishKnownAnswer[32] = {
    0x19, 0x71, 0xCA, 0xCD, 0x2B, 0x9C, 0x85, 0x29, 0xDA, 0x81, 0x47, 0xB7, 0xEB, 0xCE, 0x16, 0xC6,
    0x91, 0x0E, 0x1D, 0xC8, 0x40, 0x12, 0x3E, 0x35, 0x70, 0xED, 0xBC, 0x96, 0x4C, 0x13, 0xD0, 0xB8,
};

inline std::uint32_t F(const TBlowfishSchedule& k, std::uint32_t x) {
    return ((k.s[0][x >> 24] + k.s[1][(x >> 16) & 0xFF]) ^ k.s[2][(x >> 8) & 0xFF]) + k.s[3][x & 0xFF];
}

// Sixteen rounds with the P-array in the given direction, unrolled in pairs.
// After an even number of rounds the halves stand exchanged back: the
// output's first half comes from round 15, so that the sixteenth round is
// needed only for the second half.
template <bool Forward, bool WholeBlock = true>
inline std::uint64_t Rounds(const TBlowfishSchedule& k, std::uint64_t block) {
    auto p = [&](int i) { return Forward ? k.p[i] : k.p[17 - i]; };
    std::uint32_t l = static_cast<std::uint32_t>(block >> 32) ^ p(0);
    std::uint32_t r = static_cast<std::uint32_t>(block);
    for (int i = 1; i < 15; i += 2) {
        r ^= p(i) ^ F(k, l);
        l ^= p(i + 1) ^ F(k, r);
    }
    r ^= p(15) ^ F(k, l);
    if constexpr (WholeBlock) l ^= p(16) ^ F(k, r);
    return (std::uint64_t{r ^ p(17)} << 32) | l;
}

}  // namespace

const TCipherClass TCipher_Blowfish::Descriptor{"TCipher_Blowfish", 8, 56, kBlowfishScheduleSize,
                                                kBlowfishKnownAnswer, &Create};

// The block as a big-endian 64-bit value: left half high, right half low.
std::uint64_t TCipher_Blowfish::EncryptValue(const TBlowfishSchedule& schedule, std::uint64_t block) {
    return Rounds<true>(schedule, block);
}

// The first byte of the encryption: the sixteenth round does not reach it.
unsigned char TCipher_Blowfish::FirstByte(const TBlowfishSchedule& schedule, std::uint64_t block) {
    return static_cast<unsigned char>(Rounds<true, false>(schedule, block) >> 56);
}

std::uint64_t TCipher_Blowfish::DecryptValue(const TBlowfishSchedule& schedule, std::uint64_t block) {
    return Rounds<false>(schedule, block);
}

// S-boxes and P-array from the initial tables and the key.
void TCipher_Blowfish::ExpandKey(TBlowfishSchedule& k, const unsigned char* bytes, std::int64_t length) {
    std::memcpy(k.s, kBlowfishInitialS, sizeof k.s);
    std::memcpy(k.p, kBlowfishInitialP, sizeof k.p);

    // The key bytes cycled through the P-array (no key byte: nothing to cycle).
    if (length > 0) {
        std::int64_t j = 0;
        for (std::uint32_t& word : k.p) {
            std::uint32_t keyWord = 0;
            for (int b = 0; b < 4; ++b)
                keyWord = (keyWord << 8) | bytes[(j + b) % length];
            word ^= keyWord;
            j = (j + 4) % length;
        }
    }

    std::uint64_t block = 0;
    for (int i = 0; i < 18; i += 2) {
        block = EncryptValue(k, block);
        k.p[i] = static_cast<std::uint32_t>(block >> 32);
        k.p[i + 1] = static_cast<std::uint32_t>(block);
    }
    for (auto& box : k.s)
        for (int i = 0; i < 256; i += 2) {
            block = EncryptValue(k, block);
            box[i] = static_cast<std::uint32_t>(block >> 32);
            box[i + 1] = static_cast<std::uint32_t>(block);
        }
    SecureZero(&block, sizeof block);
}

}  // namespace norvane
