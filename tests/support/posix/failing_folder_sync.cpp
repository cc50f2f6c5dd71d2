// Loaded into a program under test before the C library (LD_PRELOAD): a
// flush of a folder fails with EIO, as on a disk that stopped accepting
// writes after a file's data went through, and so does the flush of a file
// whose name ends in ".failing-flush". Every other flush goes on as usual.
// With FAILING_FLUSH_FILES_ONLY set, folders flush as usual and only those
// files fail.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool NamedToFail(int descriptor) {
    char link[64], name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    if (length <= 0) return false;
    name[length] = '\0';
    static constexpr char kSuffix[] = ".failing-flush";
    const std::size_t suffix = sizeof kSuffix - 1;
    return static_cast<std::size_t>(length) >= suffix && std::strcmp(name + length - suffix, kSuffix) == 0;
}

}  // namespace

extern "C" int fsync(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && std::getenv("FAILING_FLUSH_FILES_ONLY") == nullptr) {
        errno = EIO;
        return -1;
    }
    using TFsync = int (*)(int);
    static const auto real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    if (NamedToFail(descriptor)) {
        errno = EIO;
        return -1;
    }
    using TFsync = int (*)(int);
    static const auto real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fdatasync"));
    return real(descriptor);
}
