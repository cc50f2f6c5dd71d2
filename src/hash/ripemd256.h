// RIPEMD-256, the double-width RIPEMD-128; the default hash of the system.
#pragma once

#include "norvane/hash/md4_family.h"

namespace norvane {

NORVANE_MD4_FAMILY_HASH(THash_RipeMD256);

}  // namespace norvane
