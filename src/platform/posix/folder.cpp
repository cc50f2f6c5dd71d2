// POSIX: a folder as a descriptor opened with O_DIRECTORY; its entries
// examined with fstatat, listed with fdopendir, and reached with openat and
// O_NOFOLLOW.
#include "norvane/platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "norvane/platform/exceptions.h"
#include "platform/posix/identity.h"

namespace norvane {
namespace {

// Works on folders through open descriptors, so that entries are looked up in the folder that was
// opened even if its path is renamed or replaced meanwhile. A TFolder opens by path, or by a leaf
// under a parent's descriptor without following a link there; examining, listing and flushing then
// go through its own descriptor. Constructors throw when they fail, while those later calls hand
// the reason back as text.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Why `leaf` in `folder`, reached without following links, could not be
// opened as a folder: a link is said to be one (O_DIRECTORY finds it no folder).
std::string NoFollowReason(int folder, const std::string& leaf, int error) {
    struct stat info {};
    // The entry is examined again because the open's error alone may only say that it is no
    // folder. `error` was passed in, so this call cannot overwrite it.
    const bool link = ::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    return link || error == ELOOP ? kLinkNotFollowedReason : std::strerror(error);
}

}  // namespace

// "a/b" gives "b", "b" gives itself, and "a/" gives an empty string.
std::string LeafOf(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

TFolderEntry ExaminePath(const std::string& name, bool followLink) {
    struct stat info {};
    if ((followLink ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info)) != 0) {
        TFolderEntry entry;
        entry.reason = std::strerror(errno);
        return entry;
    }
    return posix::EntryOf(info);
}

// An empty path opens the current directory, while FShown stays empty.
TFolder::TFolder(const std::string& path) : FShown(path), FSystemPath(path.empty() ? "." : path) {
    FHandle = path.find('\0') != std::string::npos ? -1 : ::open(FSystemPath.c_str(), kFolderFlags);
    if (FHandle < 0) throw EFOpenError(path, path.find('\0') != std::string::npos ? "the name holds a zero byte"
                                                                                    : std::strerror(errno));
}

// Only the handle reaches the folder: no name of it is built from its
// parent's (a deep walk would keep names that grow with every level).
TFolder::TFolder(const TFolder& parent, const std::string& leaf, std::string shown) : FShown(std::move(shown)) {
    FHandle = ::openat(parent.FHandle, leaf.c_str(), kFolderFlags | O_NOFOLLOW);
    if (FHandle < 0) throw EFOpenError(FShown, NoFollowReason(parent.FHandle, leaf, errno));
}

TFolder::~TFolder() {
    ::close(FHandle);
}

TFileIdentity TFolder::Identity() const {
    struct stat info {};
    ::fstat(FHandle, &info);
    return posix::IdentityOf(info);
}

TFolderEntry TFolder::Examine(const std::string& leaf, bool followLink) const {
    TFolderEntry entry;
    struct stat info {};
    if (::fstatat(FHandle, leaf.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        entry.reason = std::strerror(errno);
        return entry;
    }
    return posix::EntryOf(info);
}

TFolderListing TFolder::List() const {
    TFolderListing listing;
    // The listing reads through a descriptor of its own, from the start.
    const int copy = ::openat(FHandle, ".", kFolderFlags);
    // Once fdopendir succeeds, the directory stream owns `copy`, and closedir closes both.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(copy < 0 ? nullptr : ::fdopendir(copy), ::closedir);
    if (!directory) {
        listing.openFailure = std::strerror(errno);
        // A failed fdopendir leaves `copy` open, and the deleter does not run for a null pointer.
        if (copy >= 0) ::close(copy);
        return listing;
    }
    // readdir returns null both at the end and on an error; only a changed errno tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") listing.names.push_back(name);
    }
    // The names read before the failure stay in the listing, so a caller must check readFailure
    // before taking it as complete.
    if (errno != 0) listing.readFailure = std::strerror(errno);
    return listing;
}

std::string TFolder::Flush() const {
    // An empty string means success.
    return ::fsync(FHandle) == 0 ? std::string() : std::strerror(errno);
}

}  // namespace norvane
