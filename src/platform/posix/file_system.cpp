// POSIX: lstat and realpath for what a name leads to, flock and a record lock
// for holds, an unnamed file (O_TMPFILE) linked into place, or a hidden one
// renamed there, extended attributes copied, fchmod/fchown once in place, and
// a synced folder.
#include "norvane/platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "norvane/platform/exceptions.h"
#include "platform/posix/identity.h"
#include "platform/posix/record_lock.h"

namespace norvane {
namespace {

// A hidden name for a file being made: ".norvane-" and six random letters or digits.
std::string HiddenName(std::random_device& random) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = ".norvane-";
    for (int i = 0; i < 6; ++i)
        name += kDigits[random() % (sizeof kDigits - 1)];
    return name;
}

// Whether `leaf` in `folder` still names the open file `handle`.
bool NamesFile(const TFolder& folder, const std::string& leaf, int handle) {
    struct stat byName {}, opened{};
    return ::fstatat(folder.Handle(), leaf.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(handle, &opened) == 0 && posix::IdentityOf(byName) == posix::IdentityOf(opened);
}

bool IsHiddenName(const std::string& leaf) {
    static constexpr std::string_view kStart = ".norvane-";
    return leaf.size() == kStart.size() + 6 && leaf.starts_with(kStart) &&
           std::all_of(leaf.begin() + kStart.size(), leaf.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// A new file that a run killed outright left in `folder` (the kill came while
// it had a hidden name) may hold a whole result: it is removed. Only what
// such a run leaves is taken for one: a hidden name as it makes them, a
// regular file of this user with that one name, readable by its owner alone,
// that no run holds. Each folder is looked through once per process (told
// from a later one that has the same number by its time of birth, where the
// file system keeps it).
void RemoveLeftNewFiles(const TFolder& folder) {
    static std::mutex guard;
    static std::set<std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::uint32_t>> done;
    struct statx self {};
    if (::statx(folder.Handle(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &self) != 0) return;
    const bool born = (self.stx_mask & STATX_BTIME) != 0;
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto key = std::make_tuple(static_cast<std::uint64_t>(::makedev(self.stx_dev_major, self.stx_dev_minor)),
                                         static_cast<std::uint64_t>(self.stx_ino),
                                         born ? static_cast<std::int64_t>(self.stx_btime.tv_sec) : 0,
                                         born ? self.stx_btime.tv_nsec : 0u);
        if (!done.insert(key).second) return;
    }
    for (const std::string& leaf : folder.List().names) {
        if (!IsHiddenName(leaf)) continue;
        const int handle =
            ::openat(folder.Handle(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0) continue;
        struct stat info {};
        if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
            (info.st_mode & 07777) == 0600 && ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
            NamesFile(folder, leaf, handle))
            (void)::unlinkat(folder.Handle(), leaf.c_str(), 0);
        ::close(handle);
    }
}

// The access control list, kept by the system as an extended attribute.
constexpr const char* kAccessList = "system.posix_acl_access";

// The names of the extended attributes of an open file; none where the file system has none.
std::vector<std::string> AttributeNames(int handle, const std::string& shown) {
    const auto unreadable = [&] {
        return EFCreateError(shown, std::string("its extended attributes cannot be read (") + std::strerror(errno) + ")");
    };
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(handle, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
        if (size < 0) throw unreadable();
        list.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::flistxattr(handle, list.data(), list.size());
        if (read >= 0) {
            list.resize(static_cast<std::size_t>(read));
            break;
        }
        if (errno != ERANGE) throw unreadable();  // ERANGE: the list grew meanwhile
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

}  // namespace

std::uint32_t NewFilePermissions(std::uint32_t wanted) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return wanted & 0777 & ~mask;
}

std::uint32_t PermissionsOfFile(const TFileStream& file) {
    struct stat info {};
    return ::fstat(file.Handle(), &info) == 0 ? info.st_mode & 0777 : NewFilePermissions();
}

std::string FolderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

TNameTarget ExamineName(const std::string& name) {
    TNameTarget target;
    target.finalName = name;
    target.permissions = NewFilePermissions();
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        if (errno != ENOENT) throw EFCreateError(name, std::strerror(errno));
        return target;  // nothing there yet
    }
    if (S_ISLNK(info.st_mode)) {
        // Resolved without a length limit of our own; a link that cannot be
        // followed is never taken for a name to put a file at.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr), &std::free);
        if (!resolved) {
            if (errno == ENOENT) {  // a link that leads nowhere
                target.kind = TNameTarget::TKind::Other;
                return target;
            }
            throw EFCreateError(name, std::string("the symbolic link cannot be followed: ") + std::strerror(errno));
        }
        target.finalName = resolved.get();
        if (::stat(target.finalName.c_str(), &info) != 0) throw EFCreateError(name, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        target.kind = TNameTarget::TKind::Other;
        return target;
    }
    target.kind = TNameTarget::TKind::RegularFile;
    target.identity = posix::IdentityOf(info);
    target.permissions = info.st_mode & 0777;
    return target;
}

TFileHold::TFileHold(const TFolder& folder, const std::string& leaf, const TFileIdentity& identity,
                     const std::string& shown)
    : FHandle(::openat(folder.Handle(), leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW)) {
    if (FHandle < 0) throw EFCreateError(shown, errno == ELOOP ? kLinkNotFollowedReason : std::strerror(errno));
    // Open for reading only, the hold takes a read record lock; another
    // process's lock that a write lock would meet refuses the file, as it
    // refuses a file rewritten in place.
    int error = ::flock(FHandle, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    if (error == 0 && (posix::OthersHoldRecordLock(FHandle, F_WRLCK) || !posix::TakeRecordLock(FHandle, F_RDLCK)))
        error = EWOULDBLOCK;
    struct stat info {};
    const bool same = ::fstat(FHandle, &info) == 0 && posix::IdentityOf(info) == identity;
    // A read-only file is not replaced, as it is not rewritten in place.
    const bool readOnly = same && (info.st_mode & 0222) == 0;
    if (error == 0 && same && !readOnly) return;
    ::close(FHandle);
    if (error != 0) throw EFCreateError(shown, error == EWOULDBLOCK ? kFileInUseReason : std::strerror(error));
    if (readOnly) throw EFCreateError(shown, std::strerror(EACCES));
    throw EFCreateError(shown, "another file was put in its place");
}

TFileHold::~TFileHold() {
    ::close(FHandle);
}

TTemporaryFile::TTemporaryFile(const TFolder& folder, const std::string& shown) : FFolder(folder), FShown(shown) {
    RemoveLeftNewFiles(folder);
    // Unnamed until it is complete, so that no end of the process, not even
    // SIGKILL, can leave it behind; readable by its owner only meanwhile.
    // It gets its name through /proc (a link of its descriptor), so without
    // /proc it is made with a hidden name instead. Held (flock) while this
    // run has it, so that another run never takes it for a leftover.
    int handle = ::access("/proc/self/fd", X_OK) == 0 ? ::openat(folder.Handle(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
                                                      : (errno = EOPNOTSUPP, -1);
    if (handle < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EFCreateError(shown, std::strerror(errno));
    if (handle >= 0) (void)::flock(handle, LOCK_EX | LOCK_NB);
    if (handle < 0) {  // a file system without unnamed files: a hidden name, made anew until it is free
        std::random_device random;
        for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
            FName = HiddenName(random);
            handle = ::openat(folder.Handle(), FName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (handle < 0 && errno != EEXIST) throw EFCreateError(shown, std::strerror(errno));
            // Another run may have taken it for a leftover before it was held
            // (and removes it): then it is made anew. Where the file system
            // has no locks, no run takes it for one either.
            const bool taken = handle >= 0 && ::flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (handle >= 0 && (taken || !NamesFile(folder, FName, handle))) {
                ::close(handle);
                handle = -1;
            }
        }
        if (handle < 0) throw EFCreateError(shown, std::strerror(EEXIST));
    }
    FStream = std::make_unique<TFileStream>(handle, shown);
    // Whatever the umask: what a run leaves behind is known by this mode.
    if (::fchmod(handle, 0600) != 0) {
        const int error = errno;
        (void)Discard();
        throw EFCreateError(shown, std::strerror(error));
    }
}

TTemporaryFile::~TTemporaryFile() {
    (void)Discard();
}

std::string TTemporaryFile::Discard() {
    FStream.reset();
    if (FDone || FName.empty()) return "";
    FDone = true;
    if (::unlinkat(FFolder.Handle(), FName.c_str(), 0) == 0 || errno == ENOENT) return "";
    // Named as the file it was to become, in that file's folder.
    const std::size_t slash = FShown.rfind('/');
    const std::string name = slash == std::string::npos ? FName : FShown.substr(0, slash + 1) + FName;
    return "the unfinished new file " + QuotedName(name) + " could not be removed: " + std::strerror(errno);
}

void TTemporaryFile::TakePermissions(std::uint32_t permissions, const TFileStream* like) {
    FPermissions = permissions & 0777;
    struct stat owner {};
    if (like != nullptr && ::fstat(like->Handle(), &owner) == 0) FOwner = {owner.st_uid, owner.st_gid};
}

void TTemporaryFile::TakeAttributes(TNativeHandle from, bool all) {
    const int handle = FStream->Handle();
    for (const std::string& name : AttributeNames(from, FShown)) {
        const bool access = name == kAccessList;
        // File capabilities are dropped as the set-user-ID bit is: a
        // rewritten file is no longer what they were given to.
        if ((!all && !access) || name == "security.capability") continue;
        std::vector<char> value;
        bool present = true;
        for (;;) {
            ssize_t read = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (read >= 0) {
                value.resize(static_cast<std::size_t>(read));
                read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            }
            if (read >= 0) {
                value.resize(static_cast<std::size_t>(read));
                break;
            }
            present = errno != ENODATA;  // removed meanwhile
            if (!present) break;
            if (errno != ERANGE)  // ERANGE: it grew meanwhile
                throw EFCreateError(FShown, "its extended attribute " + QuotedName(name) + " cannot be read (" +
                                                std::strerror(errno) + ")");
        }
        if (present && ::fsetxattr(handle, name.c_str(), value.data(), value.size(), 0) != 0)
            throw EFCreateError(FShown, (access ? std::string("its access control list")
                                                : "its extended attribute " + QuotedName(name)) +
                                            " cannot be given to a new file (" + std::strerror(errno) + ")");
    }
    // The access control list sets the group's bits; until the file has its
    // name the mask grants nobody but the owner anything.
    if (::fchmod(handle, 0600) != 0) throw EFCreateError(FShown, std::strerror(errno));
}

void TTemporaryFile::PutInPlace(const std::string& leaf, bool replace) {
    // Readable by this process's user alone until it has its name: a kill at
    // any moment before leaves nothing that anyone else may read.
    FStream->Flush();
    const int handle = FStream->Handle();
    const int folder = FFolder.Handle();
    if (FName.empty()) {
        // An unnamed file gets a name by a link; a link never replaces, so a
        // replacement links a hidden name first and renames that over `leaf`.
        // The file is still held, so no other run removes that name meanwhile.
        std::random_device random;
        std::string linked = replace ? HiddenName(random) : leaf;
        const std::string self = "/proc/self/fd/" + std::to_string(handle);
        int error = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            error = ::linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            if (error != EEXIST || !replace) break;
            linked = HiddenName(random);
        }
        if (error != 0) throw EFCreateError(FShown, std::strerror(error));
        if (replace) FName = linked;
        else FDone = true;
    }
    if (!FDone) {
        const int renamed = replace ? ::renameat(folder, FName.c_str(), folder, leaf.c_str())
                                    : ::renameat2(folder, FName.c_str(), folder, leaf.c_str(), RENAME_NOREPLACE);
        if (renamed != 0) throw EFCreateError(FShown, std::strerror(errno));
        FDone = true;
    }
    // In place: the owner first (where the process may), then the bits,
    // which changing the owner would clear again. A kill before this leaves
    // the file in place readable by its owner only.
    if (FOwner) (void)!::fchown(handle, static_cast<uid_t>(FOwner->first), static_cast<gid_t>(FOwner->second));
    const int modeError = ::fchmod(handle, static_cast<mode_t>(FPermissions)) == 0 ? 0 : errno;
    FStream.reset();
    if (modeError != 0)
        throw EFolderFlushError(QuotedName(FShown) + " was replaced, but its permissions could not be set (" +
                                std::strerror(modeError) + "), so only its owner may read and write it");
    // The new name reaches the disk with the folder.
    if (const std::string error = FFolder.Flush(); !error.empty())
        throw EFolderFlushError(QuotedName(FShown) + " was replaced, but its folder could not be flushed to the disk (" + error +
                                "), so a crash now may bring the old file back; running the command on it again would "
                                "undo it");
}

}  // namespace norvane
