// Windows: the local application data, CREATE_NEW, DeleteFileW, and a probe
// file for whether a folder takes new ones. A file made here takes its
// folder's access control, which under the user's profile is the user's alone.
#include "platform/journal_files.h"
#include "platform/settings_folder.h"

#include <windows.h>

#include "norvane/platform/exceptions.h"
#include "platform/windows/system.h"

namespace norvane {

std::string UserStateFolder() {
    return UserFolder(L"LOCALAPPDATA");
}

TNativeHandle CreatePrivateFile(const std::string& name, bool hidden, bool /*nameMustLast*/) {
    std::wstring wide;
    try {
        wide = windows::Wide(name);
    } catch (const Exception& e) {
        throw EFCreateError(name, e.Reason());
    }
    // No folder to flush here: the system keeps a new name in its own journal.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(name, windows::Reason(::GetLastError()));
    return handle;
}

std::string RemoveFileDurably(const std::string& name) {
    std::wstring wide;
    try {
        wide = windows::Wide(name);
    } catch (const Exception& e) {
        return e.Reason();
    }
    if (!::DeleteFileW(wide.c_str())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return windows::Reason(error);
    }
    return "";
}

std::string RemoveFileUnflushed(const std::string& name) {
    return RemoveFileDurably(name);  // the system flushes no folder for a program
}

bool FolderTakesNewFiles(const std::string& folder) {
    std::wstring probe;
    try {
        probe = windows::Wide(windows::JoinPath(folder.empty() ? "." : folder, ".norvane-probe"));
    } catch (const Exception&) {
        return false;
    }
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool MakeFolders(const std::string& folder) {
    std::wstring wide;
    try {
        wide = windows::Wide(folder);
    } catch (const Exception&) {
        return false;
    }
    auto isFolder = [&] {
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (isFolder()) return true;
    const auto slash = folder.find_last_of("\\/");
    if (slash != std::string::npos && slash > 2) MakeFolders(folder.substr(0, slash));
    ::CreateDirectoryW(wide.c_str(), nullptr);
    return isFolder();
}

}  // namespace norvane
