// What the file commands need of the file system beyond one open file: the
// folder part of a name, whether names ignore letter case, what a name leads
// to, a hold on an existing file, and a new file put in place of another.
// One implementation per platform (posix/, windows/).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/folder.h"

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

// The permission bits of a new file, as the process's umask grants them
// (POSIX): of `wanted`, those the umask leaves.
std::uint32_t NewFilePermissions(std::uint32_t wanted = 0666);
// The read, write and execute bits of an open file (POSIX; 0 on Windows).
std::uint32_t PermissionsOfFile(const TFileStream& file);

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
    // Holds `leaf` in `folder`; raises EFCreateError(shown, reason), also when
    // it no longer leads to `identity`.
    TFileHold(const TFolder& folder, const std::string& leaf, const TFileIdentity& identity, const std::string& shown);
    ~TFileHold();
    TFileHold(const TFileHold&) = delete;
    TFileHold& operator=(const TFileHold&) = delete;

    TNativeHandle Handle() const { return FHandle; }

private:
    TNativeHandle FHandle;
};

// The new file is in place, but a step after that failed: the flush of its
// folder (a crash may still bring the old one back), or giving it its
// permissions (it stays readable by its owner only).
class EFolderFlushError : public Exception {
public:
    using Exception::Exception;
};

// A new file in a folder that nobody else sees until it is put in place:
// unnamed where the system can make one (Linux), otherwise under a hidden
// name that only its owner may read, removed on every path that does not put
// it in place. On POSIX it stays readable by its owner only until it has its
// final name, and a hidden one that a killed run left behind is removed by
// the next one that makes a new file in that folder.
class TTemporaryFile {
public:
    // `shown` names the file it will become, in messages.
    TTemporaryFile(const TFolder& folder, const std::string& shown);
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    TFileStream& Stream() { return *FStream; }
    // The permission bits and, where the process may, the owner of `like`
    // (POSIX), given to the file once it is in place; nothing to do where
    // files take their folder's permissions.
    void TakePermissions(std::uint32_t permissions, const TFileStream* like);
    // What else of the open file `from` the new file keeps: its access
    // control list and, with `all`, its other extended attributes (POSIX,
    // given now); on Windows its access control list, given as it is put in
    // place where it replaces no file. Raises EFCreateError(shown, reason)
    // when the new file cannot take one of them.
    void TakeAttributes(TNativeHandle from, bool all);
    // Flushes, puts the file at `leaf` (over what is there only with
    // `replace`), gives it its owner and permissions (POSIX) and flushes the
    // folder. Raises EFCreateError(shown, reason) when it is not in place,
    // EFolderFlushError when it is but a step after that failed.
    void PutInPlace(const std::string& leaf, bool replace);
    // Removes the file now; what is left behind, when that fails, in words
    // ("" when nothing is).
    std::string Discard();

private:
    const TFolder& FFolder;
    std::string FShown;
    std::string FName;  // the hidden name; empty for an unnamed file
    std::unique_ptr<TFileStream> FStream;
    bool FDone = false;
    std::uint32_t FPermissions = 0600;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FOwner;  // user and group
    std::vector<unsigned char> FSecurity;  // Windows: the access control list taken, as a security descriptor
};

}  // namespace norvane
