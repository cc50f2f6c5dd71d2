// POSIX: lstat and realpath for what a name leads to, flock and a record lock
// for holds, an unnamed file (O_TMPFILE) linked into place, or a hidden one
// renamed there, fchmod/fchown, and a synced folder.
#include "norvane/platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <random>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/posix/identity.h"
#include "norvane/platform/posix/record_lock.h"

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

}  // namespace

std::uint32_t NewFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    // Unnamed until it is complete, so that no end of the process, not even
    // SIGKILL, can leave it behind; readable by its owner only meanwhile.
    // It gets its name through /proc (a link of its descriptor), so without
    // /proc it is made with a hidden name instead.
    int handle = ::access("/proc/self/fd", X_OK) == 0 ? ::openat(folder.Handle(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
                                                      : (errno = EOPNOTSUPP, -1);
    if (handle < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EFCreateError(shown, std::strerror(errno));
    if (handle < 0) {  // a file system without unnamed files: a hidden name, made anew until it is free
        std::random_device random;
        for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
            FName = HiddenName(random);
            handle = ::openat(folder.Handle(), FName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (handle < 0 && errno != EEXIST) throw EFCreateError(shown, std::strerror(errno));
        }
        if (handle < 0) throw EFCreateError(shown, std::strerror(EEXIST));
    }
    FStream = std::make_unique<TFileStream>(handle, shown);
}

TTemporaryFile::~TTemporaryFile() {
    (void)Discard();
}

std::string TTemporaryFile::Discard() {
    FStream.reset();
    if (FDone || FName.empty()) return "";
    FDone = true;
    if (::unlinkat(FFolder.Handle(), FName.c_str(), 0) == 0 || errno == ENOENT) return "";
    const std::string& folder = FFolder.Shown();
    const std::string name = folder.empty() ? FName : folder.back() == '/' ? folder + FName : folder + "/" + FName;
    return "the unfinished new file " + QuotedName(name) + " could not be removed: " + std::strerror(errno);
}

void TTemporaryFile::TakePermissions(std::uint32_t permissions, const TFileStream* like) {
    FPermissions = permissions & 0777;
    struct stat owner {};
    if (like != nullptr && ::fstat(like->Handle(), &owner) == 0) FOwner = {owner.st_uid, owner.st_gid};
}

void TTemporaryFile::PutInPlace(const std::string& leaf, bool replace) {
    // The owner first (where the process may), then the bits, which changing
    // the owner would clear again; until now only the owner could read it.
    const int handle = FStream->Handle();
    if (FOwner) (void)!::fchown(handle, static_cast<uid_t>(FOwner->first), static_cast<gid_t>(FOwner->second));
    if (::fchmod(handle, static_cast<mode_t>(FPermissions)) != 0)
        throw EFCreateError(FShown, std::string("cannot set the new file's permissions: ") + std::strerror(errno));
    FStream->Flush();
    const int folder = FFolder.Handle();
    if (FName.empty()) {
        // An unnamed file gets a name by a link; a link never replaces, so a
        // replacement links a hidden name first and renames that over `leaf`.
        std::random_device random;
        std::string linked = replace ? HiddenName(random) : leaf;
        const std::string self = "/proc/self/fd/" + std::to_string(FStream->Handle());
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
    FStream.reset();
    // The new name reaches the disk with the folder.
    if (const std::string error = FFolder.Flush(); !error.empty())
        throw EFolderFlushError(QuotedName(FShown) + " was replaced, but its folder could not be flushed to the disk (" + error +
                                "), so a crash now may bring the old file back; running the command on it again would "
                                "undo it");
}

}  // namespace norvane
