// The Blowfish initial tables, generated from the digits of pi.
#pragma once

#include <cstdint>

namespace norvane {

extern const std::uint32_t kBlowfishInitialP[18];
extern const std::uint32_t kBlowfishInitialS[4 * 256];

}  // namespace norvane
