// The user's runtime folder ($XDG_RUNTIME_DIR) when it is theirs alone, where
// the runs of a program find each other.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace norvane {

// "" when it is unset, not absolute, or others may enter it: a folder that
// others can write in (/tmp) would let them pose as a run.
inline std::string PrivateRuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/') return "";
    struct stat info {};
    if (::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return "";
    return folder;
}

}  // namespace norvane
