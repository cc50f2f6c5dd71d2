// The hash base: DigestText, the protection hooks and the run overrides with
// their key stream (each piece XORed with the digest of the previous digest).
#include "norvane/hash/hash.h"

#include <algorithm>
#include <cstring>

#include "norvane/core/byte_helpers.h"
#include "norvane/core/string_format.h"

namespace norvane {

// The published known-answer input.
const unsigned char KnownAnswerInput[32] = {
    0x30, 0x44, 0xED, 0x6E, 0x45, 0xA4, 0x96, 0xF5, 0xF6, 0x35, 0xA2, 0xEB, 0x3D, 0x1A, 0x5D, 0xD6,
    0xCB, 0x1D, 0x09, 0x82, 0x2D, 0xBD, 0xF5, 0x60, 0xC2, 0xB8, 0x58, 0xA1, 0x91, 0xF9, 0x81, 0xB1,
};

const THashClass& THash::BaseClass() {
    static const THashClass base{"THash", 0, KnownAnswerInput, nullptr};
    return base;
}

SecureString THashClass::DigestText(std::string_view text, TProtection* protection, std::int32_t format) const {
    // Without a factory, the zero length yields empty text in any format.
    if (Create == nullptr) return BytesToText(KnownAnswerInput, 0, format);
    TRef<THash> hash(Create(protection));  // destroyed (digest zeroed) on every path
    hash->Start();
    hash->Update(text.data(), static_cast<std::int64_t>(text.size()));
    hash->Finish();
    return BytesToText(hash->DigestBytes(), hash->DigestSize(), format);
}

void THash::Update(const void*, std::int64_t) {}

unsigned char* THash::DigestBytes() {
    return const_cast<unsigned char*>(KnownAnswerInput);
}

void THash::FinishHook() {
    // Runs once the digest is complete and changes it in place. In the MD4 family those bytes are
    // also the chaining words, so an Update without Start goes on from the scrambled values.
    if (TProtection* chained = ChainedProtection()) chained->ProcessBuffer(DigestBytes(), DigestSize(), actScramble);
}

void THash::BeginProcess(TProcessAction action) {
    Start();
    // Has to follow Start, which would otherwise overwrite this fill wherever the digest bytes
    // double as the chaining state.
    if (action == actWipe) RandomizeBuffer(TimeSeed(), DigestBytes(), DigestSize());
    TProtection::BeginProcess(action);
}

void THash::EndProcess(TProcessAction action) {
    TProtection::EndProcess(action);
    // Only a calculation keeps its digest for reading; after other actions Start resets the state.
    if (action == actCalculate)
        Finish();
    else
        Start();
}

void THash::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
    // Enciphering does the inherited step before the XOR, deciphering after it, so the steps are
    // undone in reverse order.
    if (action != actDecipher) TProtection::ProcessChunk(buffer, size, action);
    if (IsEnabled(action) && buffer != nullptr) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        const std::int64_t d = DigestSize();
        if (action == actCalculate) {
            Update(bytes, size);
        } else if (d > 0) {
            // With d = 32 and size = 80 the pieces are 32, 32 and 16 bytes. The short one still
            // uses up a whole digest, so chunks that end off a multiple of d must be cut alike
            // when deciphering.
            for (std::int64_t offset = 0; offset < size; offset += d) {
                const std::int64_t piece = std::min(d, size - offset);
                if (action == actScramble || action == actWipe) {
                    // The piece is absorbed before its digest overwrites it, and without a Start
                    // each digest also depends on the pieces before it.
                    Update(bytes + offset, piece);
                    Finish();
                    std::memcpy(bytes + offset, DigestBytes(), static_cast<std::size_t>(piece));
                } else {
                    // No Start between pieces: each Update goes on from the state Finish left.
                    Update(DigestBytes(), d);
                    Finish();
                    XorBuffers(bytes + offset, DigestBytes(), piece, bytes + offset);
                }
            }
        }
    }
    if (action == actDecipher) TProtection::ProcessChunk(buffer, size, action);
}

}  // namespace norvane
