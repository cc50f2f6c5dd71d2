// What the file commands need of the file system beyond one open file: the
// folder part of a name, whether names ignore letter case, what a name leads
// to, a hold on an existing file, and a temporary file renamed into place. One implementation per platform (posix/,
// windows/).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_stream.h"

namespace norvane {

// The folder part of a name: up to and including its last separator ("/";
// on Windows also "\" and a drive's ":"); empty when it has none.
std::string FolderOf(const std::string& name);

// Whether the platform's file names ignore letter case (Windows) or not (POSIX).
#ifdef _WIN32
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

// What a name leads to, links followed.
struct TNameTarget {
    enum class TKind { Nothing, RegularFile, Other } kind = TKind::Nothing;
    std::string finalName;                  // the name a link finally leads to; the name itself otherwise
    std::optional<TFileIdentity> identity;  // of a regular file
    std::uint32_t permissions = 0;          // read, write and execute bits of a regular file (POSIX)
};
// Raises EFCreateError(name, reason) when the name cannot be examined or is a
// link that cannot be followed (too long, a loop).
TNameTarget ExamineName(const std::string& name);

// A hold on an existing regular file, taken as a source's is (another run
// holding it exclusively is refused), that still lets it be replaced. A
// read-only file is refused, as in place: one rule for every way of putting a
// file in place (Windows: so is a file another program has open without
// letting it be replaced).
class TFileHold {
public:
    // Raises EFCreateError(name, reason); also when the name no longer leads to `identity`.
    TFileHold(const std::string& name, const TFileIdentity& identity);
    ~TFileHold();
    TFileHold(const TFileHold&) = delete;
    TFileHold& operator=(const TFileHold&) = delete;

private:
    TNativeHandle FHandle;
};

// A new file beside `destination`, removed unless it was renamed into place.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& destination);
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    TFileStream& Stream() { return *FStream; }
    // The permission bits and, where the process may, the owner of `like`
    // (POSIX); nothing to do where files take their folder's permissions.
    void TakePermissions(std::uint32_t permissions, const TFileStream* like);
    // Flushes, renames over `destination` (or to it only where nothing is,
    // without `replace`) and makes the rename durable.
    void RenameTo(const std::string& destination, bool replace);

private:
    std::string FName;
    std::unique_ptr<TFileStream> FStream;
    bool FRenamed = false;
};

}  // namespace norvane
