// norvane-cli for the tests, with hold points and faults: the tool's own entry
// and code, its writes wrapped at link time (-Wl,--wrap), so that a test can
// stop a run at a known byte instead of racing it. The desktop program for the
// tests (norvane-held) is linked with this file the same way.
//
// NORVANE_TEST_STOP_AT lists byte counts ("262144,524288"): after the write
// that brings the bytes written to regular files to each of them, the process
// stops itself (SIGSTOP) until the test continues it (SIGCONT). With
// NORVANE_TEST_FAULT, the process commits that fault instead at the first
// count, as a fault of its own and not a signal from another process:
//   segv   a store to a page that allows no access
//   bus    a read of a mapped page beyond the end of its file
//   ill    an undefined instruction
//   fpe    an integer division by zero
//   trap   a breakpoint instruction
//   abort  std::abort()
//   N      raise(N), the signal sent to itself
// NORVANE_TEST_STOP_BEFORE_RENAME stops it the same way before each rename
// (renameat, renameat2): a new file about to be put in place.
// The gates count and hold the user's files alone: a journal that a rewrite
// in place keeps beside its file or in the state folder passes through them.
// Its journal regions are smaller than the tool's (support/held_region.h).
// NORVANE_TEST_AT_FLUSH holds the flushes of regular files (fdatasync):
//   stop   the process stops itself (SIGSTOP) before the first one, then
//          flushes once the test continues it
//   hold   every one waits for good, until the test kills the process
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/journaled_rewrite.h"
#include "../held_region.h"

extern "C" {
ssize_t __real_write(int descriptor, const void* buffer, size_t count);
ssize_t __real_pwrite(int descriptor, const void* buffer, size_t count, off_t offset);
ssize_t __real_pwrite64(int descriptor, const void* buffer, size_t count, off64_t offset);
ssize_t __wrap_write(int descriptor, const void* buffer, size_t count);
ssize_t __wrap_pwrite(int descriptor, const void* buffer, size_t count, off_t offset);
ssize_t __wrap_pwrite64(int descriptor, const void* buffer, size_t count, off64_t offset);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags);
int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags);
int __real_fdatasync(int descriptor);
int __wrap_fdatasync(int descriptor);
}

namespace {

std::vector<std::uint64_t> StopPoints() {
    std::vector<std::uint64_t> points;
    const char* text = std::getenv("NORVANE_TEST_STOP_AT");
    for (const char* at = text; at && *at;) {
        char* end = nullptr;
        points.push_back(std::strtoull(at, &end, 10));
        at = *end == ',' ? end + 1 : "";
    }
    return points;
}

// A division by zero as the processor does it, not as the sanitizer reports it.
__attribute__((no_sanitize("integer-divide-by-zero"))) void DivideByZero() {
    volatile int dividend = 7, zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void CommitFault(const std::string& fault) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (fault == "segv") {
        void* none = ::mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(none) = 1;
    } else if (fault == "bus") {
        FILE* file = std::tmpfile();
        const int descriptor = ::fileno(file);
        if (::ftruncate(descriptor, page) != 0) return;
        void* mapped = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, descriptor, 0);
        if (::ftruncate(descriptor, 0) != 0) return;
        (void)*static_cast<volatile char*>(mapped);
    } else if (fault == "ill") {
        __builtin_trap();
    } else if (fault == "fpe") {
        DivideByZero();
    } else if (fault == "trap") {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("int3");
#else
        ::raise(SIGTRAP);
#endif
    } else if (fault == "abort") {
        std::abort();
    } else {
        ::raise(std::atoi(fault.c_str()));
    }
}

// Whether the descriptor is a journal of a rewrite in place (by its name).
bool IsJournal(int descriptor) {
    char link[64], name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    if (length <= 0) return false;
    name[length] = '\0';
    const char* leaf = std::strrchr(name, '/');
    leaf = leaf ? leaf + 1 : name;
    static constexpr char kBeside[] = ".norvane-journal-", kInStateFolder[] = ".journal";
    const std::size_t leafLength = std::strlen(leaf);
    return std::strncmp(leaf, kBeside, sizeof kBeside - 1) == 0 ||
           (leafLength >= sizeof kInStateFolder - 1 &&
            std::strcmp(leaf + leafLength - (sizeof kInStateFolder - 1), kInStateFolder) == 0);
}

// Writes the number of the thread that stops into the file that
// NORVANE_TEST_HELD_THREAD names, for a signal the test sends to it alone.
void TellStoppedThread() {
    const char* file = std::getenv("NORVANE_TEST_HELD_THREAD");
    if (file == nullptr) return;
    const int descriptor = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    const std::string thread = std::to_string(::syscall(SYS_gettid));
    (void)!::write(descriptor, thread.data(), thread.size());
    ::close(descriptor);
}

void AfterWrite(int descriptor, ssize_t written) {
    static const std::vector<std::uint64_t> points = StopPoints();
    static std::uint64_t total = 0;
    static std::size_t next = 0;
    const int savedErrno = errno;
    struct stat info {};
    if (written > 0 && next < points.size() && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        !IsJournal(descriptor)) {
        total += static_cast<std::uint64_t>(written);
        if (total >= points[next]) {
            ++next;
            if (const char* fault = std::getenv("NORVANE_TEST_FAULT")) CommitFault(fault);
            TellStoppedThread();
            ::raise(SIGSTOP);
        }
    }
    errno = savedErrno;
}

void BeforeFlush(int descriptor) {
    static const char* const hold = std::getenv("NORVANE_TEST_AT_FLUSH");
    static std::atomic<bool> stopped{false};
    struct stat info {};
    if (hold == nullptr || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || IsJournal(descriptor)) return;
    const std::string what = hold;
    if (what == "stop" && !stopped.exchange(true)) ::raise(SIGSTOP);
    if (what == "hold")
        for (;;)
            ::pause();
}

}  // namespace

int __wrap_fdatasync(int descriptor) {
    const int savedErrno = errno;
    BeforeFlush(descriptor);
    errno = savedErrno;
    return __real_fdatasync(descriptor);
}

ssize_t __wrap_write(int descriptor, const void* buffer, size_t count) {
    const ssize_t written = __real_write(descriptor, buffer, count);
    AfterWrite(descriptor, written);
    return written;
}

ssize_t __wrap_pwrite(int descriptor, const void* buffer, size_t count, off_t offset) {
    const ssize_t written = __real_pwrite(descriptor, buffer, count, offset);
    AfterWrite(descriptor, written);
    return written;
}

ssize_t __wrap_pwrite64(int descriptor, const void* buffer, size_t count, off64_t offset) {
    const ssize_t written = __real_pwrite64(descriptor, buffer, count, offset);
    AfterWrite(descriptor, written);
    return written;
}

namespace {

void BeforeRename() {
    if (std::getenv("NORVANE_TEST_STOP_BEFORE_RENAME") != nullptr) ::raise(SIGSTOP);
}

}  // namespace

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    BeforeRename();
    return __real_renameat(fromFolder, from, toFolder, to);
}

int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    BeforeRename();
    return __real_renameat2(fromFolder, from, toFolder, to, flags);
}

// The tool's journal regions, set before its entry runs.
namespace {
[[maybe_unused]] const bool kRegionSet = (norvane::SetFileCommandRegionSize(norvane::test::kHeldJournalRegion), true);
}  // namespace
