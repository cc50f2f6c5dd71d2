// The secret region on POSIX: an anonymous mapping reserved without access
// (PROT_NONE, no swap reserved), opened for reading and writing as it grows,
// kept out of core dumps (MADV_DONTDUMP) and locked (mlock) within the
// process's RLIMIT_MEMLOCK: what any user may lock, whatever privileges the
// process has.
#include "norvane/platform/secret_region.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// How much the process may lock without privileges.
std::size_t LockLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

TSecretRegion::TSecretRegion(std::size_t capacity) {
    Reserve(capacity, PageSize(), [](std::size_t size) -> void* {
        void* data = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return data == MAP_FAILED ? nullptr : data;
    });
#ifdef MADV_DONTDUMP
    if (FData) ::madvise(FData, FCapacity, MADV_DONTDUMP);
#endif
}

TSecretRegion::~TSecretRegion() {
    Release();
}

bool TSecretRegion::Grow(std::size_t size) {
    if (size <= FUsable) return true;
    if (size > FCapacity) return false;
    const std::size_t usable = GrowTarget(size, PageSize());
    if (::mprotect(FData + FUsable, usable - FUsable, PROT_READ | PROT_WRITE) != 0) return false;
    FUsable = usable;
    // Locked from the start for as long as the limit allows; past it the
    // rest stays unlocked (a system call refused once is not asked again).
    static const std::size_t lockLimit = LockLimit();
    if (FLocking && FLocked < FUsable) {
        const std::size_t lockTo = std::min(FUsable, lockLimit / PageSize() * PageSize());
        if (lockTo > FLocked && ::mlock(FData + FLocked, lockTo - FLocked) == 0)
            FLocked = lockTo;
        else
            FLocking = false;
        if (lockTo < FUsable) FLocking = false;
    }
    return true;
}

void TSecretRegion::Release() {
    if (!FData) return;
    SecureZero(FData, FUsable);
    ReportRelease(FData, FUsable);
    if (FLocked > 0) ::munlock(FData, FLocked);
    ::munmap(FData, FCapacity);
    FData = nullptr;
    FCapacity = FUsable = FLocked = 0;
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace norvane
