// A folder held open, so that the names in it keep meaning this folder
// whatever happens meanwhile to the path that led to it: a folder renamed, or
// replaced by a symbolic link, does not move a file command elsewhere. The
// files of a folder walk are opened, examined, created and renamed through
// it. One implementation per platform (posix/, windows/).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvane/platform/file_stream.h"

namespace norvane {

// The reason given for a file of a folder walk that is no longer the one the walk saw.
inline constexpr const char* kNotTheListedFileReason =
    "it is no longer the file that was there when its folder was read";

// What an entry of a folder is, without following a link.
struct TFolderEntry {
    enum class TKind { Missing, RegularFile, Folder, Link, Other } kind = TKind::Missing;
    TFileIdentity identity;
    std::int64_t size = 0;          // of a regular file
    std::uint32_t links = 0;        // the number of names the file has
    std::uint32_t permissions = 0;  // read, write and execute bits (POSIX)
    std::string reason;             // why it could not be examined, for Missing
};

// What a name is, a symbolic link at its end followed or not.
TFolderEntry ExaminePath(const std::string& name, bool followLink);

// The names in a folder, without "." and "..", in no particular order; what
// could be read when a read fails part-way.
struct TFolderListing {
    std::vector<std::string> names;
    std::string openFailure, readFailure;  // the system's reasons; empty when it went well
};

class TFolder {
public:
    // The folder that `path` names, symbolic links followed as everywhere
    // else; the current folder for "". Raises EFOpenError(path, reason).
    explicit TFolder(const std::string& path);
    // The folder `leaf` in `parent`, never reached through a symbolic link
    // (Windows: a reparse point); `shown` names it in messages. Raises
    // EFOpenError(shown, reason).
    TFolder(const TFolder& parent, const std::string& leaf, std::string shown);
    ~TFolder();
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    const std::string& Shown() const { return FShown; }
    TNativeHandle Handle() const { return FHandle; }
    TFileIdentity Identity() const;

    // What `leaf` in this folder is, links not followed (`followLink`: followed).
    TFolderEntry Examine(const std::string& leaf, bool followLink = false) const;
    // The identity of what `leaf` leads to, or none (links followed as asked).
    std::optional<TFileIdentity> IdentityOf(const std::string& leaf, bool followLink = false) const {
        const TFolderEntry entry = Examine(leaf, followLink);
        if (entry.kind == TFolderEntry::TKind::Missing) return std::nullopt;
        return entry.identity;
    }
    // The names in the folder.
    TFolderListing List() const;
    // Writes the folder's entries to the disk, so that a rename in it lasts;
    // gives the system's reason when that fails, "" otherwise.
    std::string Flush() const;
    // The system's name of the folder, for building names of entries
    // (Windows; POSIX works through the handle and has it only for a folder
    // opened by its name).
    const std::string& SystemPath() const { return FSystemPath; }

private:
    TNativeHandle FHandle;
    std::string FShown;
    std::string FSystemPath;
};

// The last part of a name, after its folder part (see FolderOf).
std::string LeafOf(const std::string& name);

// Where a file is: its folder, held open, and its name there; `shown` names
// it in messages.
struct TFilePlace {
    std::shared_ptr<const TFolder> folder;
    std::string leaf;
    std::string shown;
};

}  // namespace norvane
