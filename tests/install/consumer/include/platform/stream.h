// The consumer's own platform/stream.h, named like one of the library's headers.
#pragma once

namespace consumer {
inline constexpr const char *StreamName = "consumer stream";
}
