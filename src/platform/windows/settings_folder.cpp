// The folders of a Windows user: the roaming application data for the
// configuration, and any other that an environment variable names.
#include "platform/settings_folder.h"

#include <windows.h>

#include "platform/windows/system.h"

namespace norvane {

std::string UserFolder(const wchar_t* variable) {
    const DWORD length = ::GetEnvironmentVariableW(variable, nullptr, 0);
    if (length == 0) return {};
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(variable, folder.data(), length);
    if (written == 0 || written >= length) return {};
    folder.resize(written);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return windows::Narrow(folder);
}

std::string UserConfigurationFolder() {
    return UserFolder(L"APPDATA");
}

std::string JoinedName(const std::string& folder, const std::string& leaf) {
    return windows::JoinPath(folder, leaf);
}

}  // namespace norvane
