// Standard input and output for the file commands, and the new file that
// standard input is written to.
#include "cli/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/terminal.h"

namespace norvane::cli {
namespace {

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The file a name finally leads to, so that replacing keeps a symbolic link a link.
std::string FinalTarget(const std::string& name) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    return ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
}

void SyncFolder(const std::string& name) {
    const std::string folder = FolderOf(name);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;
    ::fsync(directory);
    ::close(directory);
}

}  // namespace

std::int64_t TDescriptorOutput::Read(void*, std::int64_t) {
    throw EReadError("Cannot read " + FName, "it is written only");
}

std::int64_t TDescriptorOutput::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FDescriptor, bytes + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR && InterruptSignal() == 0) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            FPosition += done;
            throw EWriteError("Cannot write " + FName, error == EINTR ? "interrupted" : std::strerror(error));
        }
        done += n;
    }
    FPosition += done;
    return done;
}

std::int64_t TDescriptorOutput::Seek(std::int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::Current && offset == 0) return FPosition;
    if (origin == TSeekOrigin::Beginning && offset == FPosition) return FPosition;
    throw EWriteError("Cannot write " + FName, "it is written in order only");
}

void TDescriptorOutput::SetSize(std::int64_t) {
    throw EWriteError("Cannot write " + FName, "its size cannot be set");
}

TFileCommandResult TransformStandardInput(TSession& session, TStream& destination, TFileCommandObserver* observer) {
    TFileKeyStream* keyStream = session.KeyStream();
    if (keyStream == nullptr) throw Exception("standard input needs the file command's key stream");
    keyStream->Restart(-1);
    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    std::int64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR && InterruptSignal() == 0) continue;
        if (n < 0 && errno != EINTR) throw EReadError("Cannot read standard input", std::strerror(errno));
        if (n == 0) return TFileCommandResult::Completed;
        if (n > 0) {
            keyStream->XorInto(buffer.data(), n);
            destination.Write(buffer.data(), n);
            done += n;
        }
        if (observer && !observer->Progress(done, -1)) return TFileCommandResult::Cancelled;
    }
}

TNewFile::TNewFile(const std::string& destination) : FDestination(FinalTarget(destination)) {
    mode_t mode = 0;
    struct stat existing {};
    if (::stat(FDestination.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) throw EFCreateError(destination, "not a regular file");
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    FTemporary = FolderOf(FDestination) + ".norvane-XXXXXX";
    const int handle = ::mkstemp(FTemporary.data());
    if (handle < 0) throw EFCreateError(destination, std::strerror(errno));
    FStream = std::make_unique<TFileStream>(handle, FTemporary);
    if (::fchmod(handle, mode) != 0) throw EFCreateError(destination, std::strerror(errno));
}

TNewFile::~TNewFile() {
    FStream.reset();
    if (!FCommitted) ::unlink(FTemporary.c_str());
}

void TNewFile::Commit() {
    FStream->Flush();
    if (::rename(FTemporary.c_str(), FDestination.c_str()) != 0) throw EFCreateError(FDestination, std::strerror(errno));
    FCommitted = true;
    SyncFolder(FDestination);
}

}  // namespace norvane::cli
