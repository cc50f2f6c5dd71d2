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

// The six siblings differ only in their descriptors: digest size and known
// answer, one for each size in bits, defined beside the algorithm.
template <int Bits>
class THash_SapphireSibling : public THashOf<THash_SapphireSibling<Bits>, THash_Sapphire320> {
public:
    using THashOf<THash_SapphireSibling<Bits>, THash_Sapphire320>::THashOf;

private:
    friend THashOf<THash_SapphireSibling<Bits>, THash_Sapphire320>;
    static const THashClass Descriptor;
};
using THash_Sapphire288 = THash_SapphireSibling<288>;
using THash_Sapphire256 = THash_SapphireSibling<256>;
using THash_Sapphire224 = THash_SapphireSibling<224>;
using THash_Sapphire192 = THash_SapphireSibling<192>;
using THash_Sapphire160 = THash_SapphireSibling<160>;
using THash_Sapphire128 = THash_SapphireSibling<128>;
template <>
const THashClass THash_Sapphire288::Descriptor;
template <>
const THashClass THash_Sapphire256::Descriptor;
template <>
const THashClass THash_Sapphire224::Descriptor;
template <>
const THashClass THash_Sapphire192::Descriptor;
template <>
const THashClass THash_Sapphire160::Descriptor;
template <>
const THashClass THash_Sapphire128::Descriptor;

}  // namespace norvane
