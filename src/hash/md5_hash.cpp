// THash_MD5: the family's padding and length with the MD5 compression on the
// first four chaining words.
#include "hash/md5_hash.h"

#include "hash/md5.h"

namespace norvane {
namespace {

constexpr std::uint32_t kInitial[8] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0, 0, 0, 0};

// The MD5 digest of the known-answer input as Python's hashlib computes it
// (scripts/reference_vectors.py).
const unsigned char kKnownAnswer[16] = {0x3E, 0xD8, 0x34, 0x8C, 0xD2, 0xA4, 0x45, 0xD6,
                                        0x75, 0x5D, 0x4B, 0xC9, 0xFE, 0xDC, 0xC2, 0xC6};

THash* Create(TProtection* chained) {
    return new THash_MD5(chained);
}

}  // namespace

const THashClass& THash_MD5::ClassDescriptor() {
    static const THashClass descriptor{"THash_MD5", 16, kKnownAnswer, &Create};
    return descriptor;
}

void THash_MD5::Start() {
    Reset(kInitial);
    StartHook();
}

void THash_MD5::CompressBlock(const unsigned char* block) {
    MD5Transform(FChaining, block);
}

}  // namespace norvane
