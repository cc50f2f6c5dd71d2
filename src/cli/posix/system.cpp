// POSIX: read(2) and write(2) after a poll that an interrupt ends, isatty,
// fstat, stat and lstat, opendir and readdir.
#include "cli/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/terminal.h"
#include "platform/exceptions.h"

namespace norvane::cli {
namespace {

TFileIdentity IdentityOf(const struct stat& info) {
    return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool WaitForDescriptor(int descriptor, bool forWriting) {
    pollfd watched{descriptor, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    while (InterruptSignal() == 0) {
        if (::poll(&watched, 1, 100) != 0) return InterruptSignal() == 0;  // ready, failed, or interrupted
    }
    return false;
}

std::size_t ReadSome(int descriptor, void* buffer, std::size_t count, const std::string& source) {
    for (;;) {
        const ssize_t n = WaitForDescriptor(descriptor) ? ::read(descriptor, buffer, count) : -1;
        const int error = n < 0 && InterruptSignal() != 0 ? EINTR : errno;
        if (n >= 0) return static_cast<std::size_t>(n);
        if (error == EINTR && InterruptSignal() == 0) continue;
        throw EReadError("Cannot read " + source, error == EINTR ? "interrupted" : std::strerror(error));
    }
}

std::size_t WriteSome(int descriptor, const void* buffer, std::size_t count, const std::string& name) {
    for (;;) {
        ssize_t n = -1;
        int error = EINTR;
        if (WaitForDescriptor(descriptor, true)) {
            n = ::write(descriptor, buffer, count);
            error = n < 0 ? errno : 0;
        }
        if (n < 0 && error == EINTR && InterruptSignal() == 0) continue;
        if (n > 0) return static_cast<std::size_t>(n);
        throw EWriteError("Cannot write " + name, n == 0           ? std::strerror(EIO)
                                                  : error == EINTR ? "interrupted"
                                                                   : std::strerror(error));
    }
}

bool IsSystemHelpWord(const std::string&) {
    return false;
}

void WriteText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool IsTerminal(int descriptor) {
    return ::isatty(descriptor) != 0;
}

bool TakesLineEscapes(int descriptor) {
    return IsTerminal(descriptor);
}

bool ReaderGone(int descriptor) {
    pollfd watched{descriptor, POLLOUT, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0;
}

std::optional<TFileIdentity> IdentityOfDescriptor(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

TInputFile::TInputFile(const std::string& name) {
    // Opening a FIFO waits for its writer; an interrupt ends the wait.
    while (InterruptSignal() != 0 || (FDescriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0) {
        const int error = InterruptSignal() != 0 ? EINTR : errno;
        if (error == EINTR && InterruptSignal() == 0) continue;
        throw EFOpenError(name, error == EINTR ? "interrupted" : std::strerror(error));
    }
}

TInputFile::~TInputFile() {
    ::close(FDescriptor);
}

TEntry ExamineEntry(const std::string& name, bool followLinks) {
    TEntry entry;
    struct stat info {};
    if ((followLinks ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info)) != 0) {
        entry.reason = std::strerror(errno);
        return entry;
    }
    using TKind = TEntry::TKind;
    entry.kind = S_ISREG(info.st_mode)   ? TKind::RegularFile
                 : S_ISDIR(info.st_mode) ? TKind::Folder
                 : S_ISLNK(info.st_mode) ? TKind::Link
                                         : TKind::Other;
    entry.identity = IdentityOf(info);
    entry.size = info.st_size;
    return entry;
}

TFolderListing ListFolder(const std::string& name) {
    TFolderListing listing;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(name.c_str()), ::closedir);
    if (!directory) {
        listing.openFailure = std::strerror(errno);
        return listing;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") listing.names.push_back(entryName);
    }
    if (errno != 0) listing.readFailure = std::strerror(errno);
    return listing;
}

std::string JoinName(const std::string& folder, const std::string& entry) {
    return folder.back() == '/' ? folder + entry : folder + "/" + entry;
}

}  // namespace norvane::cli
