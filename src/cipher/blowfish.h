// Blowfish: 64-bit block, 16 rounds, keys of 1 to 56 bytes; the default cipher.
#pragma once

#include "cipher/cipher_modes.h"

namespace norvane {

class TCipher_Blowfish : public TBlockCipher64<TCipher_Blowfish> {
public:
    using TBlockCipher64::TBlockCipher64;

private:
    friend TBlockCipher64;
    static const TCipherClass Descriptor;

    // S-boxes and P-array from the initial tables and the key; an empty key
    // leaves the P-array as it is.
    static void ExpandKey(void* schedule, const unsigned char* key, std::int64_t length);
    // The block as a big-endian 64-bit value: left half high, right half low.
    static std::uint64_t EncryptValue(const void* schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const void* schedule, std::uint64_t block);
    // The first byte of the encryption: the sixteenth round does not reach it.
    static unsigned char FirstByte(const void* schedule, std::uint64_t block);
};

}  // namespace norvane
