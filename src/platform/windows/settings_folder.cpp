// The configuration folder of a Windows user: the roaming application data.
#include "norvane/platform/settings_folder.h"

#include <windows.h>

#include "norvane/platform/windows/system.h"

namespace norvane {

std::string UserConfigurationFolder() {
    // Without a buffer the call gives the length including the terminator, or 0 when the variable
    // is not set.
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (length == 0) return {};
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(L"APPDATA", folder.data(), length);
    // On success the count excludes the terminator; a count of `length` or more means the variable
    // grew between the calls.
    if (written == 0 || written >= length) return {};
    folder.resize(written);
    // Three characters are kept so that "C:\" stays a root.
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return windows::Narrow(folder);
}

std::string JoinedName(const std::string& folder, const std::string& leaf) {
    return windows::JoinPath(folder, leaf);
}

}  // namespace norvane
