// Which destinations may be replaced, and the steps of a replacement over the
// platform's temporary file, hold and rename.
#include "app/file_replace.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace norvane {

TFileCommandResult TransformFileReplacing(const std::string& sourceName, const std::string& destinationName,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer,
                                          TFileKeyStream* keyStream) {
    const bool replacesSource = target == TReplaceTarget::Source;
    auto source = std::make_unique<TFileStream>(
        sourceName, replacesSource ? TFileOpenMode::ReadWriteExclusive : TFileOpenMode::ReadShared);
    const TFileIdentity sourceIdentity = source->Identity();

    // The source is held already; another destination is examined and held as a source would be.
    const TNameTarget destination = ExamineName(destinationName);
    std::unique_ptr<TFileHold> hold;
    if (!replacesSource) {
        using TKind = TNameTarget::TKind;
        if (destination.kind == TKind::Other) throw EFCreateError(destinationName, "not a regular file");
        if (destination.identity == sourceIdentity)
            throw EFCreateError(destinationName, "input and output are the same file");
        if (destination.kind == TKind::RegularFile && target == TReplaceTarget::NewFile)
            throw EFCreateError(destinationName, std::strerror(EEXIST));
        if (destination.identity) hold = std::make_unique<TFileHold>(destination.finalName, *destination.identity);
    } else if (destination.identity != sourceIdentity) {
        throw EFCreateError(destinationName, "another file was put in its place");
    }

    TTemporaryFile temporary(destination.finalName);
    temporary.TakePermissions(destination.permissions, replacesSource ? source.get() : nullptr);
    if (TransformStream(*source, temporary.Stream(), sourceName, managers, action, observer, keyStream) ==
        TFileCommandResult::Cancelled)
        return TFileCommandResult::Cancelled;
    // The name must still lead to what was there; a file put there meanwhile is not replaced.
    if (IdentityOfFile(destination.finalName) != destination.identity)
        throw EFCreateError(destinationName, "another file was put in its place during the run; it was not touched");
    // A file held open cannot be replaced on every system: the holds end just
    // before the rename (a run that rewrites the old file in place meanwhile
    // finds its name leading elsewhere and restores it).
    hold.reset();
    source.reset();
    temporary.RenameTo(destination.finalName, target != TReplaceTarget::NewFile);
    return TFileCommandResult::Completed;
}

}  // namespace norvane
