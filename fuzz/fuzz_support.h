// What the fuzz targets share: start-up registration and picking from the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "norvane/app/startup.h"
#include "norvane/core/string_format.h"

namespace norvane::fuzz {

inline void RegisterOnce() {
    static const bool registered = (RegisterStartup(), true);
    (void)registered;
}

// The codes of the six formats.
inline constexpr std::int32_t kFormatCodes[] = {fcCopy, fcHex, fcHexLower, fcMime64, fcUU, fcXX};

// The format codes a fuzz input can name: the six, the default, none, and one that is not registered.
inline std::int32_t FormatCode(std::uint8_t pick) {
    static constexpr std::int32_t kCodes[] = {fcCopy, fcHex, fcHexLower, fcMime64, fcUU, fcXX, fcDefault, fcNone, 2};
    return kCodes[pick % std::size(kCodes)];
}

// Stops the run with a message the fuzzer shows.
[[noreturn]] inline void Fail(const char* what) {
    __builtin_printf("%s\n", what);
    std::abort();
}

}  // namespace norvane::fuzz
