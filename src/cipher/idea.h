// IDEA: 64-bit block, 128-bit key, eight rounds and an output transformation.
#pragma once

#include "cipher/cipher_modes.h"

namespace norvane {

class TCipher_IDEA : public TBlockCipher64<TCipher_IDEA> {
public:
    explicit TCipher_IDEA(std::string_view keyText = {}, TProtection* chained = nullptr);
    static const TCipherClass& ClassDescriptor();
    const TCipherClass& Class() const override { return ClassDescriptor(); }

    void Init(const void* key, std::int64_t length, const void* vector) override;

    // The block as a big-endian 64-bit value: X1 in the high 16 bits.
    static std::uint64_t EncryptValue(const void* schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const void* schedule, std::uint64_t block);
    static unsigned char FirstByte(const void* schedule, std::uint64_t block);
};

// Multiplication modulo 65537 with 0 standing for 65536, and its inverse.
std::uint16_t IdeaMultiply(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaInverse(std::uint16_t x);

}  // namespace norvane
