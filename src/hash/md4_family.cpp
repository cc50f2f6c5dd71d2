// Start, Update and Finish of the 64-byte-block family: whole blocks straight
// from the caller's memory, a 0x80 marker and a little-endian bit count.
#include "norvane/hash/md4_family.h"

#include <cstring>

#include "hash/block_buffer.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digest bytes are the chaining words in memory order");

TMD4FamilyHash::~TMD4FamilyHash() {
    SecureZero(FChaining, sizeof FChaining);
    SecureZero(FBuffer, sizeof FBuffer);
    FCount = 0;
}

void TMD4FamilyHash::Start() {
    FCount = 0;
    std::memset(FBuffer, 0, sizeof FBuffer);
    std::memcpy(FChaining, InitialChaining(), sizeof FChaining);
    StartHook();
}

void TMD4FamilyHash::Update(const void* data, std::int64_t size) {
    FeedBlocks(FBuffer, FCount, data, size, [this](const unsigned char* block) { CompressBlock(block); });
}

void TMD4FamilyHash::Finish() {
    FinishBlocks(FBuffer, FCount, true, [this](const unsigned char* block) { CompressBlock(block); });
    FinishHook();
}

}  // namespace norvane
