// MD5 (RFC 1321) as a hash class of the 64-byte-block family, for the
// registries, the command line and the password dialog's MD5 component.
#pragma once

#include "norvane/hash/md4_family.h"

namespace norvane {

NORVANE_MD4_FAMILY_HASH(THash_MD5);

}  // namespace norvane
