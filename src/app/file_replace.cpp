// The temporary file, its permission bits, the flush and the rename.
#include "app/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "app/app_components.h"
#include "platform/file_stream.h"

namespace norvane {
namespace {

// The file a name finally leads to, so that replacing keeps a symbolic link a link.
std::string FinalTarget(const std::string& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    char resolved[PATH_MAX];
    return ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
}

// Permission bits for a new file, as the process's umask grants them.
mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file beside the destination, removed unless it was renamed.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& destination) {
        const std::string folder = FolderOf(destination);
        FName = (folder.empty() ? std::string("./") : folder) + ".norvane-XXXXXX";
        const int handle = ::mkstemp(FName.data());
        if (handle < 0) throw EFCreateError(destination, std::strerror(errno));
        FStream = std::make_unique<TFileStream>(handle, FName);
    }
    ~TTemporaryFile() {
        FStream.reset();
        if (!FRenamed) ::unlink(FName.c_str());
    }
    TFileStream& Stream() { return *FStream; }
    void RenameTo(const std::string& destination) {
        FStream->Flush();
        if (::rename(FName.c_str(), destination.c_str()) != 0) throw EFCreateError(destination, std::strerror(errno));
        FRenamed = true;
        // The rename itself reaches the disk with the folder.
        const std::string folder = FolderOf(destination);
        const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            ::fsync(directory);
            ::close(directory);
        }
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
    ::fstat(source.Handle(), &sourceInfo);

    const std::string destination = FinalTarget(destinationName);
    mode_t mode = DefaultMode();
    if (replacesSource) {
        mode = sourceInfo.st_mode & 07777;
    } else {
        struct stat existing {};
        if (::stat(destination.c_str(), &existing) == 0) {
            // Never the source under another name.
            if (existing.st_dev == sourceInfo.st_dev && existing.st_ino == sourceInfo.st_ino)
                throw EFCreateError(destinationName, "input and output are the same file");
            mode = existing.st_mode & 07777;
        }
    }

    TTemporaryFile temporary(destination);
    ::fchmod(temporary.Stream().Handle(), mode);
    // The owner is kept where the process may keep it; the permission bits are kept always.
    if (replacesSource) (void)!::fchown(temporary.Stream().Handle(), sourceInfo.st_uid, sourceInfo.st_gid);
    if (TransformStream(source, temporary.Stream(), sourceName, managers, action, observer, keyStream) ==
        TFileCommandResult::Cancelled)
        return TFileCommandResult::Cancelled;
    temporary.RenameTo(destination);
    return TFileCommandResult::Completed;
}

}  // namespace norvane
