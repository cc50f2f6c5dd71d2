// CRC-32 as Ethernet, zip and PNG compute it (the reflected polynomial
// 0xEDB88320, all ones in and out): the checksum that the journal's records
// carry so that a torn or damaged one is recognised. Not a secret's guard.
#pragma once

#include <cstdint>
#include <span>

namespace norvane {

// The CRC of `bytes` continued from `crc` (0 for a fresh start): the CRC of A
// then B is Crc32(B, Crc32(A)).
std::uint32_t Crc32(std::span<const unsigned char> bytes, std::uint32_t crc = 0);

}  // namespace norvane
