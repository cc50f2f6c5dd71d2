// The Snefru S-boxes, generated from the published table.
#pragma once

#include <cstdint>

namespace norvane {

extern const std::uint32_t kSnefruSBoxes[16][256];

}  // namespace norvane
