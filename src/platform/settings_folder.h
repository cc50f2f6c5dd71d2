// Where the user's programs keep their settings. One implementation per
// platform (posix/, windows/).
#pragma once

#include <string>

namespace norvane {

// The user's configuration folder, without a separator at its end:
// $XDG_CONFIG_HOME when it is an absolute name, else ~/.config (POSIX);
// %APPDATA% (Windows). Empty when the system names none.
std::string UserConfigurationFolder();

#ifdef _WIN32
// The folder the environment variable `variable` names (L"APPDATA",
// L"LOCALAPPDATA"), without separators at its end; "" when it is not set.
std::string UserFolder(const wchar_t* variable);
#else
// The folder an XDG base-directory variable `baseVariable` names when it holds an absolute
// name, else `belowHome` ("/.config") below the home folder; "" without one.
std::string UserFolder(const char* baseVariable, const char* belowHome);
#endif

// `leaf` in `folder`, joined with the system's separator.
std::string JoinedName(const std::string& folder, const std::string& leaf);

}  // namespace norvane
