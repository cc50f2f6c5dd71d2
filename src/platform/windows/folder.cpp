// Windows: a folder as a directory handle that does not share deletion, so
// that nobody can rename or remove it while it is held; its entries examined
// through handles opened without following reparse points, listed with
// FindFirstFileExW, and named by the folder's path.
#include "norvane/platform/folder.h"

#include <windows.h>

#include "norvane/platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane {
namespace {

using windows::IdentityOfHandle;
using windows::IsLink;
using windows::JoinPath;
using windows::Reason;
using windows::THandle;
using windows::Wide;

// Opens a folder; with `followLink` false a symbolic link or junction is
// refused. Raises EFOpenError(shown, reason).
HANDLE OpenFolder(const std::string& path, const std::string& shown, bool followLink) {
    // Wide names the path it was given in its error; catching it here lets the error carry
    // `shown`, the name the caller wants reported.
    std::wstring wide;
    try {
        wide = Wide(path);
    } catch (const Exception& e) {
        throw EFOpenError(shown, e.Reason());
    }
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, and without it the
    // IsLink test below would look at the target and find no link.
    const HANDLE handle = ::CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(shown, Reason(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    // The order matters: a junction carries the directory attribute too, so the link test comes
    // before the directory test, and `info` is filled by the second condition before the third
    // reads it.
    const char* refusal = !followLink && IsLink(handle)                         ? kLinkNotFollowedReason
                          : !::GetFileInformationByHandle(handle, &info)        ? "its attributes cannot be read"
                          : !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "Not a directory"
                                                                                : nullptr;
    // From here the caller owns the handle; on a refusal nothing else does, so it is closed before
    // the throw.
    if (refusal == nullptr) return handle;
    ::CloseHandle(handle);
    throw EFOpenError(shown, refusal);
}

}  // namespace

std::string LeafOf(const std::string& name) {
    // The colon counts as a separator, so "C:a.txt" gives "a.txt"; a name that ends in a
    // separator, such as "C:\data\", gives an empty leaf.
    const auto separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// Failures do not raise here: they come back in `reason`, with the kind left at its initial value.
TFolderEntry ExaminePath(const std::string& name, bool followLink) {
    TFolderEntry entry;
    std::wstring wide;
    try {
        wide = Wide(name);
    } catch (const Exception& e) {
        entry.reason = e.Reason();
        return entry;
    }
    // Asked before the open, because opening such a name would reach the device itself and not a
    // file in the folder.
    if (windows::IsDeviceName(wide)) {
        entry.kind = TFolderEntry::TKind::Other;  // CON, NUL, COM1 ... in any folder
        return entry;
    }
    // Opened without access, which no sharing rule refuses.
    const THandle file{
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        entry.reason = Reason(::GetLastError());
        return entry;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    using TKind = TFolderEntry::TKind;
    // A disk file whose information cannot be read ends up here as well. The identity, size and
    // link count keep their initial values in this case.
    if (::GetFileType(file.handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.handle, &info)) {
        entry.kind = TKind::Other;  // a device
        return entry;
    }
    entry.identity = IdentityOfHandle(file.handle);
    // The size comes in two 32-bit halves: a high half of 1 and a low half of 5 make 4294967301.
    // Widening before the shift keeps the high half from being lost.
    entry.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    entry.links = info.nNumberOfLinks;
    // The link test goes first because a junction or a symbolic link to a folder has the directory
    // attribute as well and would otherwise be taken for a folder to walk into.
    entry.kind = !followLink && IsLink(file.handle)                   ? TKind::Link
                 : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TKind::Folder
                                                                      : TKind::RegularFile;
    return entry;
}

// An empty path opens the current folder as ".", while errors and FShown keep the empty name. A
// link is followed here, unlike in the constructor for a child folder.
TFolder::TFolder(const std::string& path)
    : FHandle(OpenFolder(path.empty() ? "." : path, path, true)),
      FShown(path),
      FSystemPath(path.empty() ? "." : path) {}

// The child is found through the parent's path, which stays right while the parent object holds
// its handle. Members are initialised in the order of their declaration, so FHandle must be
// declared before FShown: OpenFolder reads `shown` before it is moved away.
TFolder::TFolder(const TFolder& parent, const std::string& leaf, std::string shown)
    : FHandle(OpenFolder(JoinPath(parent.FSystemPath, leaf), shown, false)),
      FShown(std::move(shown)),
      FSystemPath(JoinPath(parent.FSystemPath, leaf)) {}

TFolder::~TFolder() {
    ::CloseHandle(FHandle);
}

// Read from the held handle, so the path is not resolved again.
TFileIdentity TFolder::Identity() const {
    return IdentityOfHandle(FHandle);
}

TFolderEntry TFolder::Examine(const std::string& leaf, bool followLink) const {
    return ExaminePath(JoinPath(FSystemPath, leaf), followLink);
}

TFolderListing TFolder::List() const {
    TFolderListing listing;
    std::wstring pattern;
    try {
        // For the folder "C:\data" the pattern is "C:\data\*".
        pattern = Wide(JoinPath(FSystemPath, "*"));
    } catch (const Exception& e) {
        listing.openFailure = e.Reason();
        return listing;
    }
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic leaves out the short 8.3 names, which are not used here.
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root that holds nothing has no "." either.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) listing.openFailure = Reason(::GetLastError());
        return listing;
    }
    // The first entry is already in `found`, so it is handled before FindNextFileW is asked for
    // another.
    do {
        const std::wstring entry = found.cFileName;
        if (entry != L"." && entry != L"..") listing.names.push_back(windows::Narrow(entry));
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false both at the end and on a failure, and only the last error tells
    // them apart. It is read before FindClose, which may overwrite it; names gathered before a
    // failure stay in the listing.
    if (::GetLastError() != ERROR_NO_MORE_FILES) listing.readFailure = Reason(::GetLastError());
    ::FindClose(search);
    return listing;
}

std::string TFolder::Flush() const {
    return "";  // a move written through is on the disk with its folder
}

}  // namespace norvane
