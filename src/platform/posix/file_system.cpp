// POSIX: lstat and realpath for what a name leads to, flock for holds,
// mkstemp, fchmod/fchown, rename or renameat2 and a synced folder.
#include "platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"

namespace norvane {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// Permission bits for a new file, as the process's umask grants them.
std::uint32_t DefaultPermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string FolderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

TNameTarget ExamineName(const std::string& name) {
    TNameTarget target;
    target.finalName = name;
    target.permissions = DefaultPermissions();
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        if (errno != ENOENT) throw EFCreateError(name, Reason(errno));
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
            throw EFCreateError(name, "the symbolic link cannot be followed: " + Reason(errno));
        }
        target.finalName = resolved.get();
        if (::stat(target.finalName.c_str(), &info) != 0) throw EFCreateError(name, Reason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        target.kind = TNameTarget::TKind::Other;
        return target;
    }
    target.kind = TNameTarget::TKind::RegularFile;
    target.identity = TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    target.permissions = info.st_mode & 0777;
    return target;
}

TFileHold::TFileHold(const std::string& name, const TFileIdentity& identity)
    : FHandle(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (FHandle < 0) throw EFCreateError(name, Reason(errno));
    const int error = ::flock(FHandle, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    struct stat info {};
    const bool same =
        ::fstat(FHandle, &info) == 0 &&
        TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)} == identity;
    // A read-only file is not replaced, as it is not rewritten in place.
    const bool readOnly = same && (info.st_mode & 0222) == 0;
    if (error == 0 && same && !readOnly) return;
    ::close(FHandle);
    if (error != 0) throw EFCreateError(name, error == EWOULDBLOCK ? kFileInUseReason : Reason(error));
    if (readOnly) throw EFCreateError(name, Reason(EACCES));
    throw EFCreateError(name, "another file was put in its place");
}

TFileHold::~TFileHold() {
    ::close(FHandle);
}

TTemporaryFile::TTemporaryFile(const std::string& destination) {
    const std::string folder = FolderOf(destination);
    FName = (folder.empty() ? std::string("./") : folder) + ".norvane-XXXXXX";
    const int handle = ::mkstemp(FName.data());
    if (handle < 0) throw EFCreateError(destination, Reason(errno));
    FStream = std::make_unique<TFileStream>(handle, FName);
}

TTemporaryFile::~TTemporaryFile() {
    FStream.reset();
    if (!FRenamed) ::unlink(FName.c_str());
}

void TTemporaryFile::TakePermissions(std::uint32_t permissions, const TFileStream* like) {
    const int handle = FStream->Handle();
    // The owner first (where the process may), then the bits: changing the
    // owner would clear them again.
    struct stat owner {};
    if (like != nullptr && ::fstat(like->Handle(), &owner) == 0) (void)!::fchown(handle, owner.st_uid, owner.st_gid);
    if (::fchmod(handle, static_cast<mode_t>(permissions & 0777)) != 0)
        throw EFCreateError(FName, "cannot set its permissions: " + Reason(errno));
}

void TTemporaryFile::RenameTo(const std::string& destination, bool replace) {
    FStream->Flush();
    const int renamed = replace ? ::rename(FName.c_str(), destination.c_str())
                                : ::renameat2(AT_FDCWD, FName.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) throw EFCreateError(destination, Reason(errno));
    FRenamed = true;
    // The rename itself reaches the disk with the folder.
    const std::string folder = FolderOf(destination);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = directory < 0 ? errno : ::fsync(directory) != 0 ? errno : 0;
    if (directory >= 0) ::close(directory);
    if (error != 0) throw EWriteError("Cannot write file " + destination + ": " + Reason(error));
}

}  // namespace norvane
