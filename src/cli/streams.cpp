// Standard input and output for the file commands, and standard input
// written to a new file over the platform's temporary file, hold and rename.
#include "cli/streams.h"

#include <cerrno>
#include <cstring>

#include "cli/system.h"
#include "cli/terminal.h"
#include "platform/file_system.h"

namespace norvane::cli {

std::int64_t TDescriptorOutput::Read(void*, std::int64_t) {
    throw EReadError("Cannot read " + FName, "it is written only");
}

std::int64_t TDescriptorOutput::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    try {
        while (done < count)
            done += static_cast<std::int64_t>(
                WriteSome(FDescriptor, bytes + done, static_cast<std::size_t>(count - done), FName));
    } catch (...) {
        FPosition += done;
        throw;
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
        std::int64_t n = 0;
        try {
            n = static_cast<std::int64_t>(ReadSome(kStandardInput, buffer.data(), buffer.size(), "standard input"));
        } catch (const EReadError&) {
            if (InterruptSignal() == 0) throw;
            if (observer) observer->Progress(done, -1);  // which says that the run was interrupted
            return TFileCommandResult::Cancelled;
        }
        if (n == 0) return TFileCommandResult::Completed;
        keyStream->XorInto(buffer.data(), n);
        destination.Write(buffer.data(), n);
        done += n;
        if (observer && !observer->Progress(done, -1)) return TFileCommandResult::Cancelled;
    }
}

TFileCommandResult TransformStandardInputTo(TSession& session, const std::string& destinationName, bool replace,
                                            TFileCommandObserver* observer) {
    const TNameTarget destination = ExamineName(destinationName);
    if (destination.kind == TNameTarget::TKind::Other) throw EFCreateError(destinationName, "not a regular file");
    if (destination.kind == TNameTarget::TKind::RegularFile && !replace)
        throw EFCreateError(destinationName, std::strerror(EEXIST));
    if (destination.identity && IdentityOfDescriptor(kStandardInput) == destination.identity)
        throw EFCreateError(destinationName, "input and output are the same file");
    std::unique_ptr<TFileHold> hold;
    if (destination.identity) hold = std::make_unique<TFileHold>(destination.finalName, *destination.identity);

    TTemporaryFile temporary(destination.finalName);
    temporary.TakePermissions(destination.permissions, nullptr);
    if (TransformStandardInput(session, temporary.Stream(), observer) == TFileCommandResult::Cancelled)
        return TFileCommandResult::Cancelled;
    // The name must still lead to what was there; a file put there meanwhile is not replaced.
    if (IdentityOfFile(destination.finalName) != destination.identity)
        throw EFCreateError(destinationName, "another file was put in its place during the run; it was not touched");
    hold.reset();
    temporary.RenameTo(destination.finalName, replace);
    return TFileCommandResult::Completed;
}

}  // namespace norvane::cli
