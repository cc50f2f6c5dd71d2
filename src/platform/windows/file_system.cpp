// Windows: attributes and the final path of a handle for what a name leads
// to, a handle that denies writers for holds, a hidden new file, and
// MoveFileExW written through to put it in place.
#include "platform/file_system.h"

#include <windows.h>

#include <random>

#include "platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane {
namespace {

using windows::FinalNameOf;
using windows::IdentityOfHandle;
using windows::JoinPath;
using windows::Reason;
using windows::Wide;

// A handle closed when it goes.
struct THandle {
    HANDLE handle;
    ~THandle() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

// A hidden name for a file being made: ".norvane-" and six random letters or digits.
std::string HiddenName(std::random_device& random) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".norvane-";
    for (int i = 0; i < 6; ++i)
        name += kDigits[random() % 36];
    return name;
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

std::uint32_t NewFilePermissions() {
    return 0;  // a new file takes its folder's permissions
}

TFileHold::TFileHold(const TFolder& folder, const std::string& leaf, const TFileIdentity& identity,
                     const std::string& shown) {
    // Others may read it and it may be replaced, but nobody may write it meanwhile.
    FHandle = ::CreateFileW(Wide(JoinPath(folder.SystemPath(), leaf)).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) throw EFCreateError(shown, Reason(::GetLastError()));
    if (IdentityOfHandle(FHandle) == identity) return;
    ::CloseHandle(FHandle);
    throw EFCreateError(shown, "another file was put in its place");
}

TFileHold::~TFileHold() {
    ::CloseHandle(FHandle);
}

TTemporaryFile::TTemporaryFile(const TFolder& folder, const std::string& shown) : FFolder(folder), FShown(shown) {
    // Hidden, shared with nobody, and removed on every path that does not
    // put it in place.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FName = HiddenName(random);
        const HANDLE handle =
            ::CreateFileW(Wide(JoinPath(folder.SystemPath(), FName)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            FStream = std::make_unique<TFileStream>(handle, shown);
            return;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) throw EFCreateError(shown, Reason(::GetLastError()));
    }
    throw EFCreateError(shown, Reason(ERROR_FILE_EXISTS));
}

TTemporaryFile::~TTemporaryFile() {
    (void)Discard();
}

std::string TTemporaryFile::Discard() {
    FStream.reset();
    if (FDone) return "";
    FDone = true;
    const std::string name = JoinPath(FFolder.SystemPath(), FName);
    if (::DeleteFileW(Wide(name).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) return "";
    return "the unfinished new file " + name + " could not be removed: " + Reason(::GetLastError());
}

void TTemporaryFile::TakePermissions(std::uint32_t, const TFileStream*) {
    // A new file takes its folder's permissions, as the replaced one did.
}

void TTemporaryFile::PutInPlace(const std::string& leaf, bool replace) {
    FStream->Flush();
    FStream.reset();  // a file open here cannot be moved
    const std::string destination = JoinPath(FFolder.SystemPath(), leaf);
    // The new file is visible once in place.
    const std::wstring name = Wide(JoinPath(FFolder.SystemPath(), FName));
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(name.c_str(), Wide(destination).c_str(), flags))
        throw EFCreateError(FShown, Reason(::GetLastError()));
    FDone = true;
}

}  // namespace norvane
