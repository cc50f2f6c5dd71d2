// IDEA: 64-bit block, 128-bit key, eight rounds and an output transformation.
#pragma once

#include "norvane/cipher/cipher_modes.h"

namespace norvane {

NORVANE_BLOCK_CIPHER64(TCipher_IDEA);

// Multiplication modulo 65537 with 0 standing for 65536, and its inverse.
std::uint16_t IdeaMultiply(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaInverse(std::uint16_t x);

}  // namespace norvane
