// Windows: attributes and the final path of a handle for what a name leads
// to, a handle that denies writers for holds, a hidden new file, and
// ReplaceFileW to put it in place of another (MoveFileExW written through
// where there is nothing to replace or it cannot be used).
#include "norvane/platform/file_system.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <random>

#include "norvane/platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane {
namespace {

using windows::FinalNameOf;
using windows::IdentityOfHandle;
using windows::JoinPath;
using windows::Reason;
using windows::THandle;
using windows::Wide;

// A hidden name for a file being made: ".norvane-" and six random letters or digits.
std::string HiddenName(std::random_device& random) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".norvane-";
    for (int i = 0; i < 6; ++i)
        name += kDigits[random() % 36];
    return name;
}

// The attributes a replaced file keeps: hidden, system, archive and not indexed.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The replaced file's attributes and access control list carried over to its
// replacement by hand, as far as the process may; nothing when it is not there.
void CarryOver(const std::wstring& replaced, const std::wstring& replacement) {
    const DWORD attributes = ::GetFileAttributesW(replaced.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    const DWORD kept = attributes & kKeptAttributes;
    ::SetFileAttributesW(replacement.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(replaced.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // Inherited entries come again from the folder, which both files share.
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::wstring name = replacement;
    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
    ::LocalFree(descriptor);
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
    if (windows::IsDeviceName(wide)) {
        target.kind = TNameTarget::TKind::Other;  // CON, NUL, COM1 ... in any folder
        return target;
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

std::uint32_t NewFilePermissions(std::uint32_t) {
    return 0;  // a new file takes its folder's permissions
}

std::uint32_t PermissionsOfFile(const TFileStream&) {
    return 0;  // access control lists instead (TTemporaryFile::TakeAttributes)
}

TFileHold::TFileHold(const TFolder& folder, const std::string& leaf, const TFileIdentity& identity,
                     const std::string& shown) {
    // Others may read it and it may be replaced, but nobody may write it
    // meanwhile. Asked for with the right to delete it, the hold is refused
    // while another program has it open without letting it be replaced, which
    // the final rename would find only after the whole run.
    FHandle =
        ::CreateFileW(Wide(JoinPath(folder.SystemPath(), leaf)).c_str(), GENERIC_READ | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) throw EFCreateError(shown, Reason(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool readOnly =
        ::GetFileInformationByHandle(FHandle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    const bool same = IdentityOfHandle(FHandle) == identity;
    if (!readOnly && same) return;
    ::CloseHandle(FHandle);
    // A read-only file is not replaced, as it is not rewritten in place.
    if (!same) throw EFCreateError(shown, "another file was put in its place");
    throw EFCreateError(shown, Reason(ERROR_ACCESS_DENIED));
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
    return "the unfinished new file " + QuotedName(name) + " could not be removed: " + Reason(::GetLastError());
}

void TTemporaryFile::TakePermissions(std::uint32_t, const TFileStream*) {
    // A new file takes its folder's permissions, as the replaced one did.
}

void TTemporaryFile::TakeAttributes(TNativeHandle from, bool all) {
    // What replaces a file keeps that file's security, carried over as it is
    // put in place; a new one takes its source's, which the folder's would
    // not be (a file only its owner may read, a deny entry).
    if (all) return;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return;  // a file system without security
    const auto* bytes = static_cast<const unsigned char*>(descriptor);
    FSecurity.assign(bytes, bytes + ::GetSecurityDescriptorLength(descriptor));
    ::LocalFree(descriptor);
}

void TTemporaryFile::PutInPlace(const std::string& leaf, bool replace) {
    FStream->Flush();
    FStream.reset();  // a file open here cannot be moved
    const std::wstring target = Wide(JoinPath(FFolder.SystemPath(), leaf));
    const std::wstring replacement = Wide(JoinPath(FFolder.SystemPath(), FName));
    if (!FSecurity.empty()) {
        // The source's own entries, before anyone may open it by its name;
        // inherited ones come again from this folder unless the source's are protected.
        const auto descriptor = static_cast<PSECURITY_DESCRIPTOR>(FSecurity.data());
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl != nullptr &&
            ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
            const SECURITY_INFORMATION what =
                DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
            std::wstring name = replacement;
            if (const DWORD error =
                    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
                error != ERROR_SUCCESS)
                throw EFCreateError(FShown, "its source's access control list cannot be given to the new file: " +
                                                Reason(error));
        }
    }
    // Visible once in place; a replaced file's attributes and security carry over.
    ::SetFileAttributesW(replacement.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (replace) {
        CarryOver(target, replacement);
        // The replaced file keeps its attributes, security, short name and
        // creation time; where the system cannot replace it so (no file there,
        // a file system without it), the new file is moved into place with
        // what was carried over by hand.
        if (::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
            FDone = true;
            return;
        }
    }
    const DWORD replaceError = replace ? ::GetLastError() : ERROR_SUCCESS;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(replacement.c_str(), target.c_str(), flags))
        throw EFCreateError(FShown, Reason(replaceError == ERROR_SHARING_VIOLATION ? replaceError : ::GetLastError()));
    FDone = true;
}

}  // namespace norvane
