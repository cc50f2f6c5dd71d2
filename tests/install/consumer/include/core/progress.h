// The consumer's own core/progress.h: the name of one of the library's
// headers, which must not hide it nor be hidden by it.
#pragma once

namespace consumer {
inline constexpr const char *ProgressName = "consumer progress";
}
