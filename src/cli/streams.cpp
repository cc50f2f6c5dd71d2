// Standard input and output for the file commands, and standard input
// written to a file as the engine replaces files.
#include "cli/streams.h"

#include "cli/system.h"
#include "cli/terminal.h"
#include "norvane/app/file_replace.h"

namespace norvane::cli {

// Gives a bare descriptor the stream interface for writing forward only, and passes standard input
// through the session's key stream. TransformStandardInputTo prepares a replacement and lends its
// result to TransformStandardInput, which reads, XORs, writes and reports chunk by chunk until the
// input ends or it is told to stop. FPosition counts the bytes that went out and serves as both
// position and size.
std::int64_t TDescriptorOutput::Read(void*, std::int64_t) {
    throw EReadError("Cannot read " + FName, "it is written only");
}

std::int64_t TDescriptorOutput::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    try {
        // One WriteSome may take fewer bytes than offered, so the loop goes on behind those
        // already written.
        while (done < count)
            done += static_cast<std::int64_t>(
                WriteSome(FDescriptor, bytes + done, static_cast<std::size_t>(count - done), FName));
    } catch (...) {
        // Bytes that went out before the failure still count: if 1000 of 4096 were written, the
        // position moves by 1000.
        FPosition += done;
        throw;
    }
    FPosition += done;
    return done;
}

std::int64_t TDescriptorOutput::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Asking for the position, or seeking to where the stream already stands, moves nothing and is
    // answered.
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
            // A read that failed without an interrupt is a real error and goes on to the caller;
            // an interrupted one becomes Cancelled.
            if (InterruptSignal() == 0) throw;
            if (observer) observer->Progress(done, -1);  // which says that the run was interrupted
            return TFileCommandResult::Cancelled;
        }
        if (n == 0) return TFileCommandResult::Completed;
        keyStream->XorInto(buffer.data(), n);
        destination.Write(buffer.data(), n);
        done += n;
        // Asked after the write, so on a cancel the destination already holds this chunk.
        if (observer && !observer->Progress(done, -1)) return TFileCommandResult::Cancelled;
    }
}

TFileCommandResult TransformStandardInputTo(TSession& session, const std::string& destination, bool replace,
                                            TFileCommandObserver* observer) {
    TReplacement replacement(PlaceOfName(destination), replace ? TReplaceTarget::OtherFile : TReplaceTarget::NewFile,
                             IdentityOfDescriptor(kStandardInput));
    return ReplaceWith(replacement, [&] { return TransformStandardInput(session, replacement.Result(), observer); });
}

}  // namespace norvane::cli
