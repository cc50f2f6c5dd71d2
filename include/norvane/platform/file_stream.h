// A stream over a file descriptor with 64-bit positions, opened in one of the
// three ways the processing runs need.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "norvane/platform/stream.h"

namespace norvane {

enum class TFileOpenMode {
    // An existing file for reading and writing, shared with nobody: an
    // exclusive lock taken without waiting. A read-only file is refused.
    ReadWriteExclusive,
    // An existing file for reading; others may read and write it, but not
    // while somebody holds it exclusively.
    ReadShared,
    // A file created (or cut to length 0) for reading and writing, shared
    // with nobody.
    CreateExclusive,
};

// The reason given when another program holds the file.
inline constexpr const char* kFileInUseReason = "The file is in use by another program";
// The reason given for a folder named where a file is expected, as POSIX words it.
inline constexpr const char* kFolderReason = "Is a directory";
// The reason given for a symbolic link met where links are not followed.
inline constexpr const char* kLinkNotFollowedReason = "a symbolic link, which is not followed here";

// What makes two names the same file: device and inode (POSIX), volume and
// file index (Windows).
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};

// When a file's content last changed, as the system keeps it: seconds and
// nanoseconds since 1970 (Windows: to its 100-nanosecond steps).
struct TFileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    auto operator<=>(const TFileTime&) const = default;
};

// The system's handle of an open file.
#ifdef _WIN32
using TNativeHandle = void*;
#else
using TNativeHandle = int;
#endif

// The identity of the file a name leads to, or none when it cannot be examined.
std::optional<TFileIdentity> IdentityOfFile(const std::string& name);

class TFolder;

class TFileStream : public TStream {
public:
    // Opens `name` (bytes as the file system has them). Failures raise
    // EFOpenError, or EFCreateError for CreateExclusive. With CreateExclusive
    // an existing file whose identity is `mustNotBe` is never cut or written.
    TFileStream(const std::string& name, TFileOpenMode mode, std::optional<TFileIdentity> mustNotBe = std::nullopt);
    // Opens `leaf` in `folder` (for ReadWriteExclusive or ReadShared), a
    // symbolic link (Windows: a reparse point) refused unless `followLink`;
    // `shown` names it in messages.
    TFileStream(const TFolder& folder, const std::string& leaf, TFileOpenMode mode, std::string shown,
                bool followLink = false);
    // Takes over an open handle of a regular file; `name` names it in messages.
    TFileStream(TNativeHandle handle, std::string name) : FName(std::move(name)), FHandle(handle) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    std::int64_t Size() override;

    const std::string& FileName() const { return FName; }
    TNativeHandle Handle() const { return FHandle; }
    TFileIdentity Identity() const;
    // Writes what the system holds of the file's data to the disk; raises EWriteError.
    void Flush() override;
    // Linux: sync_file_range(SYNC_FILE_RANGE_WRITE); elsewhere nothing.
    void StartWriteback(std::int64_t offset, std::int64_t count) override;
    // Where the file is now, as the system names it (it may have been renamed
    // since it was opened); none when it has no name any more or the system
    // cannot tell.
    std::optional<std::string> CurrentName() const;
    // The bytes of the disk that rewriting every byte would take beyond what
    // the file holds now (the holes of a sparse file), and the bytes free for
    // this process on its file system; 0 and -1 where the system cannot tell.
    std::int64_t UnallocatedBytes() const;
    std::int64_t FreeSpace() const;
    // The file's modification time; setting it back raises EWriteError with
    // the system's reason (POSIX lets only the file's owner set a time).
    TFileTime ModificationTime() const;
    void SetModificationTime(const TFileTime& time);

private:
    // Opens `name`, or `name` in `folder` when one is given.
    void Open(const TFolder* folder, const std::string& name, TFileOpenMode mode, std::optional<TFileIdentity> mustNotBe,
              bool followLink);
    [[noreturn]] void FailOpen(TFileOpenMode mode, const std::string& reason);
    // One read or write of the system at an offset: the bytes moved (0 only
    // at the end of the file when reading); raises with the system's reason.
    std::int64_t ReadAt(unsigned char* buffer, std::int64_t count, std::int64_t offset);
    std::int64_t WriteAt(const unsigned char* buffer, std::int64_t count, std::int64_t offset);

    std::string FName;
#ifdef _WIN32
    TNativeHandle FHandle = nullptr;
#else
    TNativeHandle FHandle = -1;
#endif
    std::int64_t FPosition = 0;
};

}  // namespace norvane
