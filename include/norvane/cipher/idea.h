// IDEA: 64-bit block, 128-bit key, eight rounds and an output transformation.
#pragma once

#include "norvane/cipher/cipher_modes.h"

namespace norvane {

// The 52 encryption subkeys, then the 52 decryption subkeys.
struct TIdeaSchedule {
    static constexpr int kSubkeys = 52;
    std::uint16_t encrypt[kSubkeys];
    std::uint16_t decrypt[kSubkeys];
};

class TCipher_IDEA : public TBlockCipher64<TCipher_IDEA, TIdeaSchedule> {
public:
    using TBlockCipher64::TBlockCipher64;

private:
    friend TBlockCipher64;
    static const TCipherClass Descriptor;
    static void ExpandKey(TIdeaSchedule& schedule, const unsigned char* key, std::int64_t length);
    static std::uint64_t EncryptValue(const TIdeaSchedule& schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const TIdeaSchedule& schedule, std::uint64_t block);
    static unsigned char FirstByte(const TIdeaSchedule& schedule, std::uint64_t block);
};

// Multiplication modulo 65537 with 0 standing for 65536, and its inverse.
std::uint16_t IdeaMultiply(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaInverse(std::uint16_t x);

}  // namespace norvane
