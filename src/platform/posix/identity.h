// POSIX: what a stat record says of a file, as the platform layer names it.
#pragma once

#include <sys/stat.h>

#include "norvane/platform/folder.h"

namespace norvane::posix {

inline TFileIdentity IdentityOf(const struct stat& info) {
    return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

inline TFolderEntry EntryOf(const struct stat& info) {
    using TKind = TFolderEntry::TKind;
    TFolderEntry entry;
    entry.kind = S_ISREG(info.st_mode)   ? TKind::RegularFile
                 : S_ISDIR(info.st_mode) ? TKind::Folder
                 : S_ISLNK(info.st_mode) ? TKind::Link
                                         : TKind::Other;
    entry.identity = IdentityOf(info);
    entry.size = info.st_size;
    entry.links = static_cast<std::uint32_t>(info.st_nlink);
    entry.permissions = info.st_mode & 0777;
    return entry;
}

}  // namespace norvane::posix
