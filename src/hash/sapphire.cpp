// The Sapphire II byte step and the finishing sequence of the hashes, then the
// seven sizes: their known answers and class references.
#include "norvane/hash/sapphire.h"

#include <cstring>

#include "norvane/platform/secure_memory.h"

namespace norvane {

// Hashes byte by byte with a 256-entry permutation and five one-byte registers that every step
// changes. Start sets the fixed initial state, Update sends each byte through Step, and Finish
// feeds a closing sequence through the same path and collects output bytes into the digest. Start
// must precede each computation, because Finish XORs into a digest it expects to be zero. The
// smaller sizes share all of this and differ by the digest size that Finish reads. Destruction
// wipes the digest and the permutation.
THash_Sapphire320::~THash_Sapphire320() {
    SecureZero(FDigest, sizeof FDigest);
    SecureZero(FPerm, sizeof FPerm);
}

void THash_Sapphire320::Start() {
    std::memset(FDigest, 0, sizeof FDigest);
    FCount = 0;
    FStepIndex = 1;
    FDriftIndex = 3;
    FMixIndex = 5;
    FLastIn = 7;
    FLastOut = 11;
    // Fills the table in descending order, perm[0] = 255 down to perm[255] = 0. Step only moves
    // entries around, so it remains a permutation.
    for (int i = 0; i < 256; ++i)
        FPerm[i] = static_cast<std::uint8_t>(255 - i);
    StartHook();
}

void THash_Sapphire320::Step(std::uint8_t b) {
    std::uint8_t* perm = FPerm;
    // The drift uses the step index before it advances, and the sum wraps at 256: the first step
    // after Start gives 3 + perm[1] = 3 + 254 = 257, stored as 1.
    FDriftIndex = static_cast<std::uint8_t>(FDriftIndex + perm[FStepIndex]);
    ++FStepIndex;
    // Where indices coincide, this order of assignments decides the result.
    const std::uint8_t t = perm[FLastOut];
    // Four entries rotate through the saved t, so no value is lost or doubled even when indices
    // coincide.
    perm[FLastOut] = perm[FDriftIndex];
    perm[FDriftIndex] = perm[FLastIn];
    perm[FLastIn] = perm[FStepIndex];
    perm[FStepIndex] = t;
    FMixIndex = static_cast<std::uint8_t>(FMixIndex + perm[t]);
    // Reads the table after the rotation and the mix update. In the first step after Start the two
    // lookups give 19 and 234, so out is b ^ 249.
    const std::uint8_t out = b ^ perm[static_cast<std::uint8_t>(perm[FDriftIndex] + perm[FStepIndex])] ^
                             perm[perm[static_cast<std::uint8_t>(perm[FLastIn] + perm[FLastOut] + perm[FMixIndex])]];
    // The input and output bytes become table indices in the next step, so each byte influences
    // all later ones.
    FLastIn = b;
    FLastOut = out;
}

void THash_Sapphire320::Update(const void* data, std::int64_t size) {
    // An empty update returns before data is touched, so a null pointer with size 0 is fine.
    if (size <= 0) return;
    FCount += static_cast<std::uint64_t>(size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::int64_t i = 0; i < size; ++i)
        Step(bytes[i]);
}

void THash_Sapphire320::Finish() {
    const std::int32_t d = DigestSize();
    std::uint8_t x = static_cast<std::uint8_t>(d);
    // Feeds 256 bytes that depend on the digest size, so sizes diverge even for equal messages.
    // For 40 they begin 215, 41, 212, 40.
    for (int k = 255; k >= 0; --k) {
        x = static_cast<std::uint8_t>(x ^ k);
        Update(&x, 1);
    }
    std::uint8_t tail[40] = {0x80, 0x02, 0x00, static_cast<std::uint8_t>(d), 1, 3, 5, 7, 11};
    // Taken after the 256 bytes above, which Update counted, and before the tail adds its own: a
    // 3-byte message gives 259 * 8 = 2072.
    const std::uint64_t bits = FCount * 8;
    std::memcpy(tail + 9, &bits, 8);  // little-endian
    // Each tail byte yields one digest byte. The tail is as long as the largest digest, and a
    // 16-byte digest ends before the last length byte at tail[16].
    for (std::int32_t j = 0; j < d; ++j) {
        Update(&tail[j], 1);
        FDigest[j] ^= FLastOut;
    }
    FinishHook();
}

namespace {

// Each size's digest of the known-answer input, from the implementation written
// afresh from the Sapphire II hash definition in scripts/reference_vectors.py,
// which reproduces the published answers of the 320- and 128-bit sizes.
const unsigned char kSapphireKnownAnswer320[40] = {
    0xD8, 0xED, 0xA5, 0x74, 0x99, 0x48, 0xAC, 0x0B, 0x00, 0x90, 0xCD, 0x87, 0x61, 0xF2,
    0x18, 0xDB, 0xA4, 0x1D, 0xCB, 0x73, 0xE4, 0x33, 0x99, 0xDD, 0x37, 0x12, 0x06, 0x93,
    0x97, 0x33, 0x95, 0x00, 0x4A, 0xCF, 0x86, 0xDB, 0x23, 0x6D, 0xE7, 0x6B,
};
const unsigned char kSapphireKnownAnswer288[36] = {
    0x40, 0xF6, 0x5A, 0x37, 0xD8, 0xCB, 0x11, 0x65, 0xDC, 0xFB, 0xDE, 0x63, 0x2B, 0x2C, 0xBE, 0x9C, 0x2B, 0xB7,
    0xF3, 0xED, 0x22, 0xD1, 0xEB, 0xEF, 0x0F, 0xA1, 0x88, 0xED, 0x23, 0xF0, 0x7F, 0x9C, 0x7E, 0x61, 0x37, 0x40,
};
const unsigned char kSapphireKnownAnswer256[32] = {
    0xE7, 0xC8, 0x2B, 0x6D, 0x25, 0x8A, 0xFD, 0xE0, 0x34, 0x42, 0x93, 0xA3, 0xE2, 0xE5, 0x28, 0x96,
    0xA5, 0x46, 0x50, 0x6B, 0x13, 0x93, 0x86, 0x1B, 0x40, 0xC6, 0x93, 0x4B, 0x51, 0xFA, 0x66, 0xDD,
};
const unsigned char kSapphireKnownAnswer224[28] = {
    0x8F, 0x3E, 0xC5, 0x57, 0x92, 0x31, 0x6C, 0xDF, 0xCA, 0x40, 0x18, 0x3A, 0x86, 0x08,
    0x08, 0x99, 0x34, 0xFD, 0xEB, 0x21, 0xAB, 0xA4, 0x52, 0x0F, 0x40, 0x17, 0xD3, 0xD0,
};
const unsigned char kSapphireKnownAnswer192[24] = {
    0x95, 0x41, 0x3F, 0xE0, 0x2B, 0x52, 0x7E, 0x50, 0xB5, 0xFF, 0x57, 0xEB,
    0x76, 0x3D, 0x32, 0x51, 0x29, 0xEB, 0x79, 0x6F, 0x4A, 0x64, 0xFB, 0x17,
};
const unsigned char kSapphireKnownAnswer160[20] = {
    0x73, 0xD9, 0x1A, 0xCE, 0xB1, 0x75, 0xFD, 0x04, 0x90, 0x7A,
    0x97, 0x41, 0x3C, 0x20, 0x0F, 0x53, 0x2C, 0x22, 0xB3, 0x8C,
};
const unsigned char kSapphireKnownAnswer128[16] = {
    0x47, 0xAE, 0x16, 0x13, 0xC9, 0x3A, 0x94, 0x2D, 0x26, 0x74, 0x8D, 0x62, 0x43, 0x26, 0x88, 0xD8,
};

}  // namespace

const THashClass THash_Sapphire320::Descriptor{"THash_Sapphire320", 40, kSapphireKnownAnswer320, &Create};
template <>
const THashClass THash_Sapphire288::Descriptor{"THash_Sapphire288", 36, kSapphireKnownAnswer288, &Create};
template <>
const THashClass THash_Sapphire256::Descriptor{"THash_Sapphire256", 32, kSapphireKnownAnswer256, &Create};
template <>
const THashClass THash_Sapphire224::Descriptor{"THash_Sapphire224", 28, kSapphireKnownAnswer224, &Create};
template <>
const THashClass THash_Sapphire192::Descriptor{"THash_Sapphire192", 24, kSapphireKnownAnswer192, &Create};
template <>
const THashClass THash_Sapphire160::Descriptor{"THash_Sapphire160", 20, kSapphireKnownAnswer160, &Create};
template <>
const THashClass THash_Sapphire128::Descriptor{"THash_Sapphire128", 16, kSapphireKnownAnswer128, &Create};

}  // namespace norvane
