// The secret region on POSIX: an anonymous mapping reserved without access
// (PROT_NONE, no swap reserved), opened for reading and writing as it grows,
// kept out of core dumps (MADV_DONTDUMP) and locked (mlock) within the
// process's RLIMIT_MEMLOCK: what any user may lock, whatever privileges the
// process has.
#include "norvane/platform/secret_region.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

namespace norvane {

std::size_t TSecretRegion::PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

void* TSecretRegion::ReserveRange(std::size_t size) {
    void* data = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return data == MAP_FAILED ? nullptr : data;
}

void TSecretRegion::KeepOutOfDumps() {
#ifdef MADV_DONTDUMP
    ::madvise(FData, FCapacity, MADV_DONTDUMP);
#endif
}

bool TSecretRegion::Commit(unsigned char* data, std::size_t size) {
    return ::mprotect(data, size, PROT_READ | PROT_WRITE) == 0;
}

// What the process may lock without privileges.
std::size_t TSecretRegion::LockableEnd(std::size_t) {
    static const std::size_t lockable = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return std::size_t{0};
        if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
        return static_cast<std::size_t>(limit.rlim_cur);
    }();
    return lockable;
}

bool TSecretRegion::Lock(unsigned char* data, std::size_t size) {
    return ::mlock(data, size) == 0;
}

void TSecretRegion::GiveBack() {
    if (FLocked > 0) ::munlock(FData, FLocked);
    ::munmap(FData, FCapacity);
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace norvane
