// The configuration folder as the XDG base directories name it.
#include "platform/settings_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace norvane {

std::string UserFolder(const char* baseVariable, const char* belowHome) {
    const char* configured = std::getenv(baseVariable);
    if (configured && configured[0] == '/') return configured;
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else if (const struct passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/') {
        home = user->pw_dir;
    } else {
        return {};
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? "" : home) + belowHome;
}

std::string UserConfigurationFolder() {
    return UserFolder("XDG_CONFIG_HOME", "/.config");
}

std::string JoinedName(const std::string& folder, const std::string& leaf) {
    return folder + "/" + leaf;
}

}  // namespace norvane
