// Loaded into a program under test before the C library (LD_PRELOAD): a
// flush of a folder fails with EIO, as on a disk that stopped accepting
// writes after a file's data went through. Every other flush goes on as usual.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

extern "C" int fsync(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    using TFsync = int (*)(int);
    static const auto real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(descriptor);
}
