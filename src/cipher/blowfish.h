// Blowfish: 64-bit block, 16 rounds, keys of 1 to 56 bytes; the default cipher.
#pragma once

#include "cipher/cipher_modes.h"

namespace norvane {

class TCipher_Blowfish : public TBlockCipher64<TCipher_Blowfish> {
public:
    explicit TCipher_Blowfish(std::string_view keyText = {}, TProtection* chained = nullptr);
    static const TCipherClass& ClassDescriptor();
    const TCipherClass& Class() const override { return ClassDescriptor(); }

    void Init(const void* key, std::int64_t length, const void* vector) override;

    // The block as a big-endian 64-bit value: left half high, right half low.
    static std::uint64_t EncryptValue(const void* schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const void* schedule, std::uint64_t block);
    // The first byte of the encryption: the sixteenth round does not reach it.
    static unsigned char FirstByte(const void* schedule, std::uint64_t block);
};

}  // namespace norvane
