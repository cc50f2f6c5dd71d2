// Blowfish: 64-bit block, 16 rounds, keys of 1 to 56 bytes; the default cipher.
#pragma once

#include "norvane/cipher/cipher_modes.h"

namespace norvane {

// The four S-boxes, then the P-array.
struct TBlowfishSchedule {
    std::uint32_t s[4][256];
    std::uint32_t p[18];
};

class TCipher_Blowfish : public TBlockCipher64<TCipher_Blowfish, TBlowfishSchedule> {
public:
    using TBlockCipher64::TBlockCipher64;

private:
    friend TBlockCipher64;
    static const TCipherClass Descriptor;
    static void ExpandKey(TBlowfishSchedule& schedule, const unsigned char* key, std::int64_t length);
    static std::uint64_t EncryptValue(const TBlowfishSchedule& schedule, std::uint64_t block);
    static std::uint64_t DecryptValue(const TBlowfishSchedule& schedule, std::uint64_t block);
    static unsigned char FirstByte(const TBlowfishSchedule& schedule, std::uint64_t block);
};

}  // namespace norvane
