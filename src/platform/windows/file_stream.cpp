// Windows file stream: CreateFileW with the sharing rules (reading denies
// writers, rewriting shares with nobody), ReadFile and WriteFile at explicit
// 64-bit offsets, the identity from GetFileInformationByHandle.
#include "norvane/platform/file_stream.h"

#include <windows.h>

#include <algorithm>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"
#include "platform/windows/system.h"

namespace norvane {
namespace {

using windows::IdentityOfHandle;
using windows::Reason;
using windows::Wide;

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

}  // namespace

std::optional<TFileIdentity> IdentityOfFile(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    HANDLE handle = INVALID_HANDLE_VALUE;
    try {
        handle = ::CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    } catch (const Exception&) {
        return std::nullopt;
    }
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const TFileIdentity identity = IdentityOfHandle(handle);
    ::CloseHandle(handle);
    return identity;
}

void TFileStream::Open(const TFolder* folder, const std::string& name, TFileOpenMode mode,
                       std::optional<TFileIdentity> mustNotBe, bool followLink) {
    // A name with a zero byte would name another file than the one asked for.
    if (name.empty()) FailOpen(mode, Reason(ERROR_FILE_NOT_FOUND));
    if (name.find('\0') != std::string::npos) FailOpen(mode, "the name holds a zero byte");
    DWORD access = GENERIC_READ | GENERIC_WRITE, share = 0, disposition = OPEN_EXISTING;
    switch (mode) {
        case TFileOpenMode::ReadWriteExclusive:
            break;
        case TFileOpenMode::ReadShared:
            access = GENERIC_READ;
            // Others may read, and remove or rename it (the owner of a journal
            // read here ends its command meanwhile); nobody may write.
            share = FILE_SHARE_READ | FILE_SHARE_DELETE;
            break;
        case TFileOpenMode::CreateExclusive:
            disposition = OPEN_ALWAYS;  // cut below, once it is known not to be `mustNotBe`
            break;
    }
    std::wstring wide;
    try {
        wide = Wide(folder ? windows::JoinPath(folder->SystemPath(), name) : name);
    } catch (const Exception& e) {
        FailOpen(mode, e.Reason());
    }
    // A link is refused unless it may be followed; a file put there after
    // this look is told apart by its identity, which the caller checks.
    if (!followLink && ExaminePath(windows::Narrow(wide), false).kind == TFolderEntry::TKind::Link)
        FailOpen(mode, kLinkNotFollowedReason);
    // A device's reserved name (CON, NUL, COM1 ...) leads to the device in any folder.
    if (windows::IsDeviceName(wide)) FailOpen(mode, "not a regular file");
    FHandle = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) {
        FHandle = nullptr;
        const DWORD error = ::GetLastError();
        // The system refuses a folder as if it were forbidden; say what it is.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        FailOpen(mode, isFolder ? kFolderReason : Reason(error));
    }
    if (::GetFileType(FHandle) != FILE_TYPE_DISK) FailOpen(mode, "not a regular file");
    // The read-only attribute refuses writing whoever asks, as the system
    // does for everyone but an emulation running with every right.
    BY_HANDLE_FILE_INFORMATION info{};
    if (mode != TFileOpenMode::ReadShared && ::GetFileInformationByHandle(FHandle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        FailOpen(mode, Reason(ERROR_ACCESS_DENIED));
    if (mustNotBe && *mustNotBe == IdentityOfHandle(FHandle)) FailOpen(mode, "it is the source file");
    if (mode == TFileOpenMode::CreateExclusive) SetSize(0);
}

void TFileStream::FailOpen(TFileOpenMode mode, const std::string& reason) {
    if (FHandle != nullptr) ::CloseHandle(FHandle);
    FHandle = nullptr;
    if (mode == TFileOpenMode::CreateExclusive) throw EFCreateError(FName, reason);
    throw EFOpenError(FName, reason);
}

TFileStream::~TFileStream() {
    if (FHandle != nullptr) ::CloseHandle(FHandle);
}

std::int64_t TFileStream::ReadAt(unsigned char* buffer, std::int64_t count, std::int64_t offset) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (::ReadFile(FHandle, buffer, static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30)), &n, &at)) return n;
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw EReadError("Cannot read file " + QuotedName(FName) + ": " + Reason(error));
}

std::int64_t TFileStream::WriteAt(const unsigned char* buffer, std::int64_t count, std::int64_t offset) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!::WriteFile(FHandle, buffer, static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30)), &n, &at))
        throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + Reason(::GetLastError()));
    // A write that succeeds without writing found no room.
    if (n == 0) throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + Reason(ERROR_DISK_FULL));
    return n;
}

std::int64_t TFileStream::Size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(FHandle, &size))
        throw EReadError("Cannot read file " + QuotedName(FName) + ": " + Reason(::GetLastError()));
    return size.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(FHandle, FileEndOfFileInfo, &end, sizeof end))
        throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + Reason(::GetLastError()));
}

void TFileStream::Flush() {
    if (!::FlushFileBuffers(FHandle)) throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + Reason(::GetLastError()));
}

void TFileStream::StartWriteback(std::int64_t, std::int64_t) {
    // Windows has no call that starts writing a file back without waiting;
    // FlushFileBuffers, on the thread that waits for it, does it all.
}

TFileIdentity TFileStream::Identity() const {
    return IdentityOfHandle(FHandle);
}

std::optional<std::string> TFileStream::CurrentName() const {
    const std::string name = windows::FinalNameOf(FHandle, "");
    if (name.empty()) return std::nullopt;
    return name;
}

std::int64_t TFileStream::UnallocatedBytes() const {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(FHandle, FileStandardInfo, &info, sizeof info)) return 0;
    return std::max<std::int64_t>(0, info.EndOfFile.QuadPart - info.AllocationSize.QuadPart);
}

std::int64_t TFileStream::FreeSpace() const {
    const std::optional<std::string> name = CurrentName();
    ULARGE_INTEGER available{};
    if (!name || !::GetDiskFreeSpaceExW(windows::Wide(FolderOf(*name)).c_str(), &available, nullptr, nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}

namespace {

// FILETIME counts 100-nanosecond steps from 1601; TFileTime counts from 1970.
constexpr std::int64_t kStepsFrom1601To1970 = 116444736000000000LL;
constexpr std::int64_t kStepsPerSecond = 10000000;

}  // namespace

TFileTime TFileStream::ModificationTime() const {
    FILETIME written{};
    ::GetFileTime(FHandle, nullptr, nullptr, &written);
    const std::int64_t steps =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime) -
        kStepsFrom1601To1970;
    std::int64_t seconds = steps / kStepsPerSecond, rest = steps % kStepsPerSecond;
    if (rest < 0) {
        rest += kStepsPerSecond;
        --seconds;
    }
    return {seconds, rest * 100};
}

void TFileStream::SetModificationTime(const TFileTime& time) {
    const auto steps =
        static_cast<std::uint64_t>(time.seconds * kStepsPerSecond + time.nanoseconds / 100 + kStepsFrom1601To1970);
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFF);
    written.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    if (!::SetFileTime(FHandle, nullptr, nullptr, &written))
        throw EWriteError("Cannot write file " + QuotedName(FName) + ": " + Reason(::GetLastError()));
}

}  // namespace norvane
