// Windows: attributes and the final path of a handle for what a name leads
// to, a handle that denies writers for holds, a temporary file created new,
// and MoveFileExW written through for the replacement.
#include "platform/file_system.h"

#include <windows.h>

#include <random>

#include "platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane {
namespace {

using windows::IdentityOfHandle;
using windows::Narrow;
using windows::Reason;
using windows::Wide;

// A handle closed when it goes.
struct THandle {
    HANDLE handle;
    ~THandle() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// The name a link finally leads to, without the "\\?\" the system puts before it.
std::string FinalNameOf(HANDLE handle, const std::string& fallback) {
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    }
    if (length == 0 || length >= name.size()) return fallback;
    name.resize(length);
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return Narrow(L"\\\\" + name.substr(8));
    if (name.rfind(L"\\\\?\\", 0) == 0) return Narrow(name.substr(4));
    return Narrow(name);
}

}  // namespace

std::string FolderOf(const std::string& name) {
    const auto separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

TNameTarget ExamineName(const std::string& name) {
    TNameTarget target;
    target.finalName = name;
    std::wstring wide;
    try {
        wide = Wide(name);
    } catch (const Exception& e) {
        throw EFCreateError(name, e.Reason());
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return target;  // nothing there yet
        throw EFCreateError(name, Reason(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.kind = TNameTarget::TKind::Other;
        return target;
    }
    // Opened to learn where it leads: a link is followed by the system.
    const THandle file{::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {  // a link that leads nowhere
            target.kind = TNameTarget::TKind::Other;
            return target;
        }
        throw EFCreateError(name, Reason(error));
    }
    if (::GetFileType(file.handle) != FILE_TYPE_DISK) {
        target.kind = TNameTarget::TKind::Other;
        return target;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) target.finalName = FinalNameOf(file.handle, name);
    target.kind = TNameTarget::TKind::RegularFile;
    target.identity = IdentityOfHandle(file.handle);
    return target;
}

TFileHold::TFileHold(const std::string& name, const TFileIdentity& identity) {
    // Others may read it and it may be replaced, but nobody may write it meanwhile.
    FHandle = ::CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) throw EFCreateError(name, Reason(::GetLastError()));
    if (IdentityOfHandle(FHandle) == identity) return;
    ::CloseHandle(FHandle);
    throw EFCreateError(name, "another file was put in its place");
}

TFileHold::~TFileHold() {
    ::CloseHandle(FHandle);
}

TTemporaryFile::TTemporaryFile(const std::string& destination) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FName = FolderOf(destination) + ".norvane-";
        for (int i = 0; i < 6; ++i)
            FName += kDigits[random() % 36];
        const HANDLE handle = ::CreateFileW(Wide(FName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            FStream = std::make_unique<TFileStream>(handle, FName);
            return;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) throw EFCreateError(destination, Reason(::GetLastError()));
    }
    throw EFCreateError(destination, Reason(ERROR_FILE_EXISTS));
}

TTemporaryFile::~TTemporaryFile() {
    FStream.reset();
    if (!FRenamed) ::DeleteFileW(Wide(FName).c_str());
}

void TTemporaryFile::TakePermissions(std::uint32_t, const TFileStream*) {
    // A new file takes its folder's permissions, as the replaced one did.
}

void TTemporaryFile::RenameTo(const std::string& destination, bool replace) {
    FStream->Flush();
    FStream.reset();  // a file open here cannot be moved
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(Wide(FName).c_str(), Wide(destination).c_str(), flags))
        throw EFCreateError(destination, Reason(::GetLastError()));
    FRenamed = true;
}

}  // namespace norvane
