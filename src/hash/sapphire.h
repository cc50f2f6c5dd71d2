// The Sapphire II hashes: the byte step of the Sapphire II stream cipher with
// this system's finishing sequence, in seven digest sizes (40 down to 16 bytes).
#pragma once

#include <cstdint>

#include "norvane/hash/hash.h"

namespace norvane {

class THash_Sapphire320 : public THashOf<THash_Sapphire320> {
public:
    using THashOf::THashOf;
    ~THash_Sapphire320() override;

    void Start() override;
    void Update(const void* data, std::int64_t size) override;
    void Finish() override;
    unsigned char* DigestBytes() override { return FDigest; }

private:
    friend THashOf;
    static const THashClass Descriptor;

    void Step(std::uint8_t byte);

    std::uint64_t FCount = 0;
    std::uint8_t FStepIndex = 0, FDriftIndex = 0, FMixIndex = 0, FLastIn = 0, FLastOut = 0;
    std::uint8_t FPerm[256] = {};
    unsigned char FDigest[40] = {};
};

// The six siblings differ only in their descriptors: digest size and known answer.
#define NORVANE_SAPPHIRE_SIBLING(BITS)                                                     \
    class THash_Sapphire##BITS : public THashOf<THash_Sapphire##BITS, THash_Sapphire320> { \
    public:                                                                                \
        using THashOf::THashOf;                                                            \
                                                                                           \
    private:                                                                               \
        friend THashOf;                                                                    \
        static const THashClass Descriptor;                                                \
    };
NORVANE_SAPPHIRE_SIBLING(288)
NORVANE_SAPPHIRE_SIBLING(256)
NORVANE_SAPPHIRE_SIBLING(224)
NORVANE_SAPPHIRE_SIBLING(192)
NORVANE_SAPPHIRE_SIBLING(160)
NORVANE_SAPPHIRE_SIBLING(128)
#undef NORVANE_SAPPHIRE_SIBLING

}  // namespace norvane
