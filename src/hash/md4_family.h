// The base of the hashes on 64-byte blocks of sixteen little-endian words:
// the byte counter, the block buffer, eight chaining words, Update and Finish.
#pragma once

#include <cstdint>

#include "hash/hash.h"

namespace norvane {

class THash_MD4 : public THash {
public:
    using THash::THash;
    ~THash_MD4() override;

    void Update(const void* data, std::int64_t size) override;
    void Finish() override;
    unsigned char* DigestBytes() override { return reinterpret_cast<unsigned char*>(FChaining); }

protected:
    // Compresses one 64-byte block into the chaining words.
    virtual void CompressBlock(const unsigned char* block) = 0;
    // Counter and buffer to zero and the chaining words to the given values.
    void Reset(const std::uint32_t (&initial)[8]);

    std::uint64_t FCount = 0;
    unsigned char FBuffer[64] = {};
    std::uint32_t FChaining[8] = {};  // little-endian machine: the digest bytes in order
};

}  // namespace norvane
