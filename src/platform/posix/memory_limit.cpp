// The running system's memory limits on POSIX: the control groups' files
// from the root folder, and the resource limits with what the process has of
// each.
#include "platform/memory_limit.h"

#include <sys/resource.h>

namespace norvane {
namespace {

std::optional<std::uint64_t> ResourceLimit(int resource) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

std::vector<TMemoryLimit> ProcessMemoryLimits() {
    std::vector<TMemoryLimit> limits = ControlGroupMemoryLimits("/");
    TResourceLimits resources{ResourceLimit(RLIMIT_AS), ResourceLimit(RLIMIT_DATA)};
    // Without /proc what the process has is not known, and counts as nothing.
    if (resources.addressSpace || resources.data)
        ReadProcessStatus(ReadSystemText("/proc/self/status").value_or(""), resources);
    for (const TMemoryLimit& limit : ResourceMemoryLimits(resources))
        limits.push_back(limit);
    return limits;
}

}  // namespace norvane
