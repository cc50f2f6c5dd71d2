// MultiByteToWideChar and WideCharToMultiByte in UTF-8, FormatMessageW,
// GetFileInformationByHandle.
#include "platform/windows/system.h"

#include <windows.h>

#include "norvane/platform/exceptions.h"

namespace norvane::windows {

std::wstring Wide(const std::string& utf8) {
    // The system call fails on a length of 0, which would be reported below as text that is not
    // UTF-8.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // This call only measures. MB_ERR_INVALID_CHARS makes malformed bytes fail instead of being
    // replaced, and with an explicit size no terminator is counted.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) throw EFOpenError(utf8, "the name is not UTF-8 text");
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

THandle::~THandle() {
    // Both values are tested because CreateFileW reports failure with INVALID_HANDLE_VALUE and
    // other system calls with null.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) ::CloseHandle(handle);
}

std::wstring QuotedArgument(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    // With no flags an unpaired surrogate is replaced, not refused; should the conversion fail all
    // the same, the result is an empty string.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string Reason(unsigned long error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kFileInUseReason;
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast and the
    // LocalFree below. Inserts are ignored because no arguments are passed for placeholders such
    // as %1.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text != nullptr) ::LocalFree(text);
    // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer message.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return Narrow(message);
}

TFileIdentity IdentityOfHandle(void* handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    // A failure gives a default identity and raises nothing.
    if (!::GetFileInformationByHandle(handle, &info)) return {};
    return TFileIdentity{info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool IsLink(void* handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    // Other reparse points, such as those of cloud storage, are not links here and count as
    // ordinary files or folders.
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

std::string FinalNameOf(void* handle, const std::string& fallback) {
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    // When the buffer is too small the call returns the size it needs, so the second try is made
    // with that.
    if (length >= name.size()) {
        name.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    }
    if (length == 0 || length >= name.size()) return fallback;
    name.resize(length);
    // This prefix is tested first because the shorter one below matches it too:
    // "\\?\UNC\server\share" becomes "\\server\share".
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return Narrow(L"\\\\" + name.substr(8));
    if (name.rfind(L"\\\\?\\", 0) == 0) return Narrow(name.substr(4));
    return Narrow(name);
}

std::string JoinPath(const std::string& folder, const std::string& leaf) {
    // An empty folder counts as ending in a separator, so the leaf stays relative instead of
    // becoming "\leaf". After "C:" nothing is inserted either, since "C:\a" and "C:a" are
    // different places.
    const char last = folder.empty() ? '\\' : folder.back();
    return last == '\\' || last == '/' || last == ':' ? folder + leaf : folder + "\\" + leaf;
}

bool IsDeviceName(const std::wstring& name) {
    if (name.empty()) return false;
    // The system's own judgement, which changes between versions: a device's
    // full name is in the device namespace.
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return false;
    full.resize(length);
    // "NUL" expands to "\\.\NUL", while an ordinary name expands to a path on a drive or share.
    return full.rfind(L"\\\\.\\", 0) == 0;
}

}  // namespace norvane::windows
