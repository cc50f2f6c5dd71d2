// POSIX: the XDG state folder, O_EXCL with mode 0600, unlink and a synced folder.
#include "platform/journal_files.h"
#include "platform/settings_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"

namespace norvane {
namespace {

// The folder part of a name, "." for none, for opening it.
std::string FolderToOpen(const std::string& name) {
    const std::string folder = FolderOf(name);
    return folder.empty() ? "." : folder;
}

std::string FlushFolderOf(const std::string& name) {
    try {
        return TFolder(FolderToOpen(name)).Flush();
    } catch (const Exception& e) {
        return e.Reason().empty() ? e.Message() : e.Reason();
    }
}

}  // namespace

std::string UserStateFolder() {
    return UserFolder("XDG_STATE_HOME", "/.local/state");
}

TNativeHandle CreatePrivateFile(const std::string& name, bool /*hidden: the name's dot hides it*/, bool nameMustLast) {
    const int handle = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0) throw EFCreateError(name, std::strerror(errno));
    // The umask may have taken bits that were never asked for; none are added.
    const std::string reason = nameMustLast ? FlushFolderOf(name) : std::string();
    if (!reason.empty()) {
        ::close(handle);
        ::unlink(name.c_str());
        throw EFCreateError(name, reason);
    }
    return handle;
}

std::string RemoveFileDurably(const std::string& name) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    return FlushFolderOf(name);
}

std::string RemoveFileUnflushed(const std::string& name) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    return "";
}

bool FolderTakesNewFiles(const std::string& folder) {
    return ::access((folder.empty() ? "." : folder).c_str(), W_OK | X_OK) == 0;
}

bool MakeFolders(const std::string& folder) {
    struct stat info {};
    if (folder.empty()) return false;
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const auto slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0) MakeFolders(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return false;
}

}  // namespace norvane
