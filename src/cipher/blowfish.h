// Blowfish: 64-bit block, 16 rounds, keys of 1 to 56 bytes; the default cipher.
#pragma once

#include "norvane/cipher/cipher_modes.h"

namespace norvane {

NORVANE_BLOCK_CIPHER64(TCipher_Blowfish);

}  // namespace norvane
