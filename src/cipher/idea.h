// IDEA: 64-bit block, 128-bit key, eight rounds and an output transformation.
#pragma once

#include "cipher/cipher_modes.h"

namespace norvane {

class TCipher_IDEA : public TBlockCipher64<TCipher_IDEA> {
public:
    using TBlockCipher64::TBlockCipher64;

private:
    friend TBlockCipher64;
    static const TCipherClass Descriptor;

    // The 52 encryption subkeys from the key padded with zeros to 16 bytes,
    // then the 52 decryption subkeys.
    static void ExpandKey(void* schedule, const unsigned char* key, std::int64_t length);
    // The block as a big-endian 64-bit value: X1 in the high 16 bits.
    static std::uint64_t EncryptValue(const void* schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const void* schedule, std::uint64_t block);
    static unsigned char FirstByte(const void* schedule, std::uint64_t block);
};

// Multiplication modulo 65537 with 0 standing for 65536, and its inverse.
std::uint16_t IdeaMultiply(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaInverse(std::uint16_t x);

}  // namespace norvane
