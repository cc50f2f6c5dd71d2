// The base of the hashes on 64-byte blocks of sixteen little-endian words
// (the MD4 family: MD5, RIPEMD-256): the byte counter, the block buffer,
// eight chaining words, Start from the class's initial words, Update and Finish.
#pragma once

#include <cstdint>

#include "norvane/hash/hash.h"

namespace norvane {

// A hash of the family derives from THashOf<Itself, TMD4FamilyHash> and
// defines, in its own file, its Descriptor, InitialChaining and CompressBlock.

// The chaining words.
using TChainingWords = std::uint32_t[8];

class TMD4FamilyHash : public THash {
public:
    using THash::THash;
    ~TMD4FamilyHash() override;

    void Start() override;
    void Update(const void* data, std::int64_t size) override;
    void Finish() override;
    unsigned char* DigestBytes() override { return reinterpret_cast<unsigned char*>(FChaining); }

protected:
    // The chaining words after Start.
    virtual const TChainingWords& InitialChaining() const = 0;
    // Compresses one 64-byte block into the chaining words.
    virtual void CompressBlock(const unsigned char* block) = 0;

    std::uint64_t FCount = 0;
    unsigned char FBuffer[64] = {};
    TChainingWords FChaining = {};  // little-endian machine: the digest bytes in order
};

}  // namespace norvane
