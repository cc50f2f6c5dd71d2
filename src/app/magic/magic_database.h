// libmagic's compiled database carried inside the program (Windows).
#pragma once

#include <span>

namespace norvane {

std::span<const unsigned char> MagicDatabase();

}  // namespace norvane
