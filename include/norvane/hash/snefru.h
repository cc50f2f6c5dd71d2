// This system's Snefru-256 variant: the published S-boxes and pass structure
// with little-endian words, its own output step, zero padding and a
// little-endian length that may share the last block.
#pragma once

#include <cstdint>

#include "norvane/hash/hash.h"

namespace norvane {

class THash_Snefru : public THashOf<THash_Snefru> {
public:
    using THashOf::THashOf;
    ~THash_Snefru() override;

    void Start() override;
    void Update(const void* data, std::int64_t size) override;
    void Finish() override;
    unsigned char* DigestBytes() override { return reinterpret_cast<unsigned char*>(FBlock); }

private:
    friend THashOf;
    static const THashClass Descriptor;

    void CompressBlock(const unsigned char* block);

    std::int32_t FPasses = 8;
    std::uint64_t FCount = 0;
    std::uint32_t FBlock[16] = {};  // W0..W7 chaining value, W8..W15 the message block
    unsigned char FBuffer[32] = {};
};

}  // namespace norvane
