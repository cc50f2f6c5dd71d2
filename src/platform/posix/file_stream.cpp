// POSIX file stream: pread/pwrite at a kept position, flock and a record lock
// for the sharing rules.
#include "norvane/platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/folder.h"
#include "platform/posix/identity.h"
#include "platform/posix/record_lock.h"

namespace norvane {
namespace {

// No write bit for owner, group or others: 0444 is read-only, 0644 is not, since 0200 remains.
bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

}  // namespace

std::optional<TFileIdentity> IdentityOfFile(const std::string& name) {
    struct stat info {};
    // c_str() would end at a zero byte, and stat would then examine the file with the shorter
    // name.
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) return std::nullopt;
    return posix::IdentityOf(info);
}

void TFileStream::Open(const TFolder* folder, const std::string& name, TFileOpenMode mode,
                       std::optional<TFileIdentity> mustNotBe, bool followLink) {
    // A name with a zero byte would name another file than the one asked for.
    if (name.empty()) FailOpen(mode, std::strerror(ENOENT));
    if (name.find('\0') != std::string::npos) FailOpen(mode, "the name holds a zero byte");

    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass below.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    int lock = LOCK_EX;
    switch (mode) {
        case TFileOpenMode::ReadWriteExclusive:
            flags |= O_RDWR;
            break;
        case TFileOpenMode::ReadShared:
            flags |= O_RDONLY;
            lock = LOCK_SH;
            break;
        case TFileOpenMode::CreateExclusive:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    FHandle = ::openat(folder ? folder->Handle() : AT_FDCWD, name.c_str(), flags, 0666);
    if (FHandle < 0) FailOpen(mode, errno == ELOOP && !followLink ? kLinkNotFollowedReason : std::strerror(errno));

    struct stat info {};
    if (::fstat(FHandle, &info) != 0) FailOpen(mode, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) FailOpen(mode, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) FailOpen(mode, "not a regular file");
    if (mode != TFileOpenMode::ReadShared && IsReadOnly(info)) FailOpen(mode, std::strerror(EACCES));
    if (mustNotBe && *mustNotBe == posix::IdentityOf(info)) FailOpen(mode, "it is the source file");
    if (::flock(FHandle, lock | LOCK_NB) != 0) FailOpen(mode, errno == EWOULDBLOCK ? kFileInUseReason : std::strerror(errno));
    if (!posix::TakeRecordLock(FHandle, mode == TFileOpenMode::ReadShared ? F_RDLCK : F_WRLCK))
        FailOpen(mode, kFileInUseReason);
    if (mode == TFileOpenMode::CreateExclusive && ::ftruncate(FHandle, 0) != 0) FailOpen(mode, std::strerror(errno));
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

// Closes here because the destructor does not run for an object whose constructor throws. The
// reason arrives as finished text, so the close cannot disturb errno before it is used.
void TFileStream::FailOpen(TFileOpenMode mode, const std::string& reason) {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    if (mode == TFileOpenMode::CreateExclusive) throw EFCreateError(FName, reason);
    throw EFOpenError(FName, reason);
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::ReadAt(unsigned char* buffer, std::int64_t count, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(FHandle, buffer, static_cast<size_t>(count), offset);
        if (n >= 0) return n;
        if (errno != EINTR) throw EReadError("Cannot read file " + QuotedName(FName) + ": " + std::strerror(errno));
    }
}

std::int64_t TFileStream::WriteAt(const unsigned char* buffer, std::int64_t count, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pwrite(FHandle, buffer, static_cast<size_t>(count), offset);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + std::strerror(n < 0 ? errno : ENOSPC));
    }
}

std::int64_t TFileStream::Size() {
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) throw EReadError("Cannot read file " + QuotedName(FName) + ": " + std::strerror(errno));
    return info.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(FHandle, size) != 0) throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + std::strerror(errno));
}

void TFileStream::Flush() {
    if (::fdatasync(FHandle) != 0) throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + std::strerror(errno));
}

void TFileStream::StartWriteback(std::int64_t offset, std::int64_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a hint: a failure shows in the Flush that follows.
    ::sync_file_range(FHandle, offset, count, SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)count;
#endif
}

TFileIdentity TFileStream::Identity() const {
    struct stat info {};
    ::fstat(FHandle, &info);
    return posix::IdentityOf(info);
}

std::optional<std::string> TFileStream::CurrentName() const {
    // Linux names an open file's place under /proc, with " (deleted)" after
    // the name of one that has no name any more.
    std::string name(PATH_MAX, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(FHandle)).c_str(), name.data(), name.size());
    // readlink adds no terminator and cuts a long name silently, so a result that fills the whole
    // buffer may be incomplete and is not used.
    if (length <= 0 || static_cast<std::size_t>(length) >= name.size()) return std::nullopt;
    name.resize(static_cast<std::size_t>(length));
    struct stat byName {};
    // The name counts only if it still leads to this very file. That rules out the " (deleted)"
    // form and a name that another file has taken since.
    if (name.empty() || name[0] != '/' || ::stat(name.c_str(), &byName) != 0 || posix::IdentityOf(byName) != Identity())
        return std::nullopt;
    return name;
}

std::int64_t TFileStream::UnallocatedBytes() const {
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) return 0;
    // st_blocks counts units of 512 bytes whatever the file system's block size. A size of 10000
    // with 8 units has 4096 bytes allocated and 5904 not.
    const std::int64_t allocated = static_cast<std::int64_t>(info.st_blocks) * 512;
    // Allocation is rounded up to whole blocks and can exceed the size: 100 bytes in 8 units would
    // give -3996, which becomes 0.
    return std::max<std::int64_t>(0, info.st_size - allocated);
}

TFileTime TFileStream::ModificationTime() const {
    struct stat info {};
    ::fstat(FHandle, &info);
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

void TFileStream::SetModificationTime(const TFileTime& time) {
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as reading left it
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = static_cast<long>(time.nanoseconds);
    if (::futimens(FHandle, times) != 0)
        throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + std::strerror(errno));
}

std::int64_t TFileStream::FreeSpace() const {
    struct statvfs info {};
    // -1 means unknown, as 0 is a valid answer for a full disk.
    if (::fstatvfs(FHandle, &info) != 0) return -1;
    // The blocks kept for the superuser are free to a process that has its rights.
    const auto blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    // The block counts are in units of f_frsize, not f_bsize; widening both first keeps the
    // product from overflowing a narrower type.
    return static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(info.f_frsize);
}

}  // namespace norvane
