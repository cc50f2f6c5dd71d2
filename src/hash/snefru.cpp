// Snefru compression and the padding of this variant.
#include "norvane/hash/snefru.h"

#include <bit>
#include <cstring>

#include "norvane/core/byte_helpers.h"
#include "hash/block_buffer.h"
#include "hash/snefru_tables.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

constexpr int kRotation[4] = {16, 8, 16, 24};

// The digest of the known-answer input from the implementation of this variant
// written afresh from its definition in scripts/reference_vectors.py, which
// reproduces the variant's published answers for "" and "abc".
const unsigned char kSnefruKnownAnswer[32] = {
    0xD6, 0x90, 0xEE, 0x67, 0x28, 0xD9, 0xBA, 0x02, 0xA3, 0xC7, 0x90, 0xEE, 0x50, 0x73, 0x19, 0x74,
    0x1F, 0xBF, 0x6B, 0x83, 0xEB, 0x9A, 0x6B, 0xDF, 0xF5, 0x7A, 0xD8, 0xC3, 0x07, 0x8D, 0xA4, 0x34,
};

}  // namespace

const THashClass THash_Snefru::Descriptor{"THash_Snefru", 32, kSnefruKnownAnswer, &Create};

THash_Snefru::~THash_Snefru() {
    SecureZero(FBlock, sizeof FBlock);
    SecureZero(FBuffer, sizeof FBuffer);
}

void THash_Snefru::Start() {
    std::memset(FBlock, 0, sizeof FBlock);
    std::memset(FBuffer, 0, sizeof FBuffer);
    FPasses = 8;
    FCount = 0;
    StartHook();
}

void THash_Snefru::CompressBlock(const unsigned char* block) {
    std::uint32_t* w = FBlock;
    std::memmove(w + 8, block, 32);  // little-endian words; the block may lie in W0..W7 itself
    for (int pass = 0; pass < FPasses; ++pass) {
        const std::uint32_t* boxes[2] = {kSnefruSBoxes[2 * pass], kSnefruSBoxes[2 * pass + 1]};
        for (int rotation : kRotation) {
            for (int i = 0; i < 16; ++i) {
                const std::uint32_t e = boxes[(i / 2) % 2][w[i] & 0xFF];
                w[(i + 1) % 16] ^= e;
                w[(i + 15) % 16] ^= e;
            }
            for (int i = 0; i < 16; ++i)
                w[i] = std::rotr(w[i], rotation);
        }
    }
    for (int i = 0; i < 8; ++i)
        w[i] ^= w[15 - i];
}

void THash_Snefru::Update(const void* data, std::int64_t size) {
    FeedBlocks(FBuffer, FCount, data, size, [this](const unsigned char* block) { CompressBlock(block); });
}

// Zero padding without a marker byte; the length shares the last block when
// at most 23 bytes of it are data.
void THash_Snefru::Finish() {
    FinishBlocks(FBuffer, FCount, false, [this](const unsigned char* block) { CompressBlock(block); });
    FinishHook();
}

}  // namespace norvane
