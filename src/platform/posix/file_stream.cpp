// POSIX file stream: pread/pwrite at a kept position, flock for the sharing rules.
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace norvane {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

}  // namespace

std::optional<TFileIdentity> IdentityOfFile(const std::string& name) {
    struct stat info {};
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) return std::nullopt;
    return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

TFileStream::TFileStream(const std::string& name, TFileOpenMode mode, std::optional<TFileIdentity> mustNotBe)
    : FName(name) {
    // A name with a zero byte would name another file than the one asked for.
    if (name.empty()) FailOpen(mode, Reason(ENOENT));
    if (name.find('\0') != std::string::npos) FailOpen(mode, "the name holds a zero byte");

    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass below.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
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
    FHandle = ::open(name.c_str(), flags, 0666);
    if (FHandle < 0) FailOpen(mode, Reason(errno));

    struct stat info {};
    if (::fstat(FHandle, &info) != 0) FailOpen(mode, Reason(errno));
    if (S_ISDIR(info.st_mode)) FailOpen(mode, Reason(EISDIR));
    if (!S_ISREG(info.st_mode)) FailOpen(mode, "not a regular file");
    if (mode != TFileOpenMode::ReadShared && IsReadOnly(info)) FailOpen(mode, Reason(EACCES));
    if (mustNotBe &&
        *mustNotBe == TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)})
        FailOpen(mode, "it is the source file");
    if (::flock(FHandle, lock | LOCK_NB) != 0) FailOpen(mode, errno == EWOULDBLOCK ? kFileInUseReason : Reason(errno));
    if (mode == TFileOpenMode::CreateExclusive && ::ftruncate(FHandle, 0) != 0) FailOpen(mode, Reason(errno));
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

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
        if (errno != EINTR) throw EReadError("Cannot read file " + FName + ": " + Reason(errno));
    }
}

std::int64_t TFileStream::WriteAt(const unsigned char* buffer, std::int64_t count, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pwrite(FHandle, buffer, static_cast<size_t>(count), offset);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        throw EWriteError("Cannot write file " + FName + ": " + Reason(n < 0 ? errno : ENOSPC));
    }
}

std::int64_t TFileStream::Size() {
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) throw EReadError("Cannot read file " + FName + ": " + Reason(errno));
    return info.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(FHandle, size) != 0) throw EWriteError("Cannot write file " + FName + ": " + Reason(errno));
}

void TFileStream::Flush() {
    if (::fdatasync(FHandle) != 0) throw EWriteError("Cannot write file " + FName + ": " + Reason(errno));
}

TFileIdentity TFileStream::Identity() const {
    struct stat info {};
    ::fstat(FHandle, &info);
    return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace norvane
