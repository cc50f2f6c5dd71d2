// The destination's checks and lock, the temporary file, its permission bits,
// the flush and the rename.
#include "app/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/app_components.h"
#include "platform/file_stream.h"

namespace norvane {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// Permission bits for a new file, as the process's umask grants them.
mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A descriptor closed when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int handle = -1) : FHandle(handle) {}
    ~TDescriptor() {
        if (FHandle >= 0) ::close(FHandle);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

// Where the result goes: the name a destination finally leads to (a symbolic
// link is kept a link), what is there now, and a lock on it while the run lasts.
struct TDestination {
    std::string name;                      // the name renamed over: the link's target for a link
    std::optional<TFileIdentity> existing;  // the file there now
    mode_t mode = 0;                        // its permission bits
    std::unique_ptr<TDescriptor> lock;     // held on the existing file, as a source's is
};

// `source`: the file being read, which is never the destination; with
// `mustNotExist`, nothing may be there.
TDestination Examine(const std::string& given, const TFileIdentity& source, bool mustNotExist) {
    TDestination destination{given, std::nullopt, DefaultMode(), nullptr};
    struct stat info {};
    if (::lstat(given.c_str(), &info) != 0) {
        if (errno != ENOENT) throw EFCreateError(given, Reason(errno));
        return destination;  // nothing there yet
    }
    if (S_ISLNK(info.st_mode)) {
        // Resolved without a length limit of our own; a link that cannot be
        // resolved is refused rather than replaced by a file.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(given.c_str(), nullptr), &std::free);
        if (!resolved) {
            if (errno == ENOENT) throw EFCreateError(given, "not a regular file");
            throw EFCreateError(given, "the symbolic link cannot be followed: " + Reason(errno));
        }
        destination.name = resolved.get();
        if (::stat(destination.name.c_str(), &info) != 0) throw EFCreateError(given, Reason(errno));
    }
    if (!S_ISREG(info.st_mode)) throw EFCreateError(given, "not a regular file");
    destination.existing = TFileIdentity{info.st_dev, info.st_ino};
    if (*destination.existing == source) throw EFCreateError(given, "input and output are the same file");
    if (mustNotExist) throw EFCreateError(given, Reason(EEXIST));
    destination.mode = info.st_mode & 0777;
    destination.lock = std::make_unique<TDescriptor>(
        ::open(destination.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (destination.lock->Get() < 0) throw EFCreateError(given, Reason(errno));
    if (::flock(destination.lock->Get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(given, errno == EWOULDBLOCK ? "The file is in use by another program" : Reason(errno));
    struct stat locked {};
    if (::fstat(destination.lock->Get(), &locked) != 0 ||
        TFileIdentity{locked.st_dev, locked.st_ino} != *destination.existing)
        throw EFCreateError(given, "another file was put in its place");
    return destination;
}

// A temporary file beside the destination, removed unless it was renamed.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& destination) {
        const std::string folder = FolderOf(destination);
        FName = (folder.empty() ? std::string("./") : folder) + ".norvane-XXXXXX";
        const int handle = ::mkstemp(FName.data());
        if (handle < 0) throw EFCreateError(destination, Reason(errno));
        FStream = std::make_unique<TFileStream>(handle, FName);
    }
    ~TTemporaryFile() {
        FStream.reset();
        if (!FRenamed) ::unlink(FName.c_str());
    }
    TFileStream& Stream() { return *FStream; }
    // Renames over `destination`, or to it only where nothing is, then makes
    // the rename durable with the folder.
    void RenameTo(const std::string& destination, bool replace) {
        FStream->Flush();
        const int renamed = replace ? ::rename(FName.c_str(), destination.c_str())
                                    : ::renameat2(AT_FDCWD, FName.c_str(), AT_FDCWD, destination.c_str(),
                                                  RENAME_NOREPLACE);
        if (renamed != 0) throw EFCreateError(destination, Reason(errno));
        FRenamed = true;
        const std::string folder = FolderOf(destination);
        const TDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() < 0 || ::fsync(directory.Get()) != 0)
            throw EWriteError("Cannot write file " + destination + ": " + Reason(errno));
    }

private:
    std::string FName;
    std::unique_ptr<TFileStream> FStream;
    bool FRenamed = false;
};

}  // namespace

TFileCommandResult TransformFileReplacing(const std::string& sourceName, const std::string& destinationName,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer,
                                          TFileKeyStream* keyStream) {
    const bool replacesSource = target == TReplaceTarget::Source;
    TFileStream source(sourceName, replacesSource ? TFileOpenMode::ReadWriteExclusive : TFileOpenMode::ReadShared);
    struct stat sourceInfo {};
    if (::fstat(source.Handle(), &sourceInfo) != 0) throw EFOpenError(sourceName, Reason(errno));
    const TFileIdentity sourceIdentity = source.Identity();

    TDestination destination{sourceName, sourceIdentity, 0, nullptr};
    if (replacesSource) {
        // The source is locked already; only the name a link leads to is needed.
        struct stat link {};
        if (::lstat(sourceName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(sourceName.c_str(), nullptr), &std::free);
            if (!resolved) throw EFCreateError(sourceName, "the symbolic link cannot be followed: " + Reason(errno));
            destination.name = resolved.get();
        }
        destination.mode = sourceInfo.st_mode & 0777;
    } else {
        destination = Examine(destinationName, sourceIdentity, target == TReplaceTarget::NewFile);
    }

    TTemporaryFile temporary(destination.name);
    const int handle = temporary.Stream().Handle();
    // The owner first (where the process may), then the bits: changing the
    // owner would clear them again.
    if (replacesSource) (void)!::fchown(handle, sourceInfo.st_uid, sourceInfo.st_gid);
    if (::fchmod(handle, destination.mode) != 0)
        throw EFCreateError(destinationName, "cannot set its permissions: " + Reason(errno));
    if (TransformStream(source, temporary.Stream(), sourceName, managers, action, observer, keyStream) ==
        TFileCommandResult::Cancelled)
        return TFileCommandResult::Cancelled;
    // The name must still lead to what was there; a file put there meanwhile is not replaced.
    if (IdentityOfFile(destination.name) != destination.existing)
        throw EFCreateError(destinationName, "another file was put in its place during the run; it was not touched");
    temporary.RenameTo(destination.name, target != TReplaceTarget::NewFile);
    return TFileCommandResult::Completed;
}

}  // namespace norvane
