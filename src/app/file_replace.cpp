// Which destinations may be replaced, and the steps of a replacement over the
// platform's held folder, hold, new file and its putting in place.
#include "norvane/app/file_replace.h"

#include <cerrno>
#include <cstring>

#include "app/messages.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"

namespace norvane {

// The given name is kept as the shown name, while the folder and leaf come from the final name.
// For a symbolic link, messages therefore speak of the name the caller typed, though the work is
// done on the file it leads to.
TFilePlace PlaceOfName(const std::string& name) {
    const TNameTarget target = ExamineName(name);
    return {std::make_shared<const TFolder>(FolderOf(target.finalName)), LeafOf(target.finalName), name};
}

TReplacement::TReplacement(TFilePlace destination, TReplaceTarget target, std::optional<TFileIdentity> source,
                           const TFileStream* from)
    : FPlace(std::move(destination)), FTarget(target) {
    const TFolderEntry entry = FPlace.folder->Examine(FPlace.leaf);
    using TKind = TFolderEntry::TKind;
    const std::string& shown = FPlace.shown;
    FExisted = entry.kind != TKind::Missing;
    if (FExisted && entry.kind != TKind::RegularFile) throw EFCreateError(shown, "not a regular file");
    if (FExisted) FIdentity = entry.identity;
    if (target == TReplaceTarget::Source) {
        if (FIdentity != source) throw EFCreateError(shown, "another file was put in its place");
        if (entry.links > 1)
            throw EFCreateError(shown, "it has " + std::to_string(entry.links) +
                                           " names (hard links), and the others would keep the old content; "
                                           "rewrite it in place, without --atomic");
    } else {
        if (FIdentity && FIdentity == source) throw EFCreateError(shown, "input and output are the same file");
        if (FIdentity && target == TReplaceTarget::NewFile) throw EFCreateError(shown, std::strerror(EEXIST));
        // The source is held already; another destination is held as a source would be.
        if (FIdentity) FHold = std::make_unique<TFileHold>(*FPlace.folder, FPlace.leaf, *FIdentity, shown);
    }
    FNew = std::make_unique<TTemporaryFile>(*FPlace.folder, shown);
    // A replaced file's permissions, and what else grants or denies access to
    // it, are the new file's; a new file has the source's, as far as the umask
    // grants them, or a new file's (from a pipe).
    const std::uint32_t permissions = FExisted ? entry.permissions
                                      : from   ? NewFilePermissions(PermissionsOfFile(*from))
                                               : NewFilePermissions();
    FNew->TakePermissions(permissions, target == TReplaceTarget::Source ? from : nullptr);
    try {
        if (target == TReplaceTarget::Source) FNew->TakeAttributes(from->Handle(), true);
        else if (FHold) FNew->TakeAttributes(FHold->Handle(), true);
        else if (from) FNew->TakeAttributes(from->Handle(), false);
    } catch (const EFCreateError& e) {
        if (target != TReplaceTarget::Source) throw;
        throw EFCreateError(shown, e.Reason() + "; rewrite it in place, without --atomic");
    }
}

TReplacement::~TReplacement() = default;

void TReplacement::PutInPlace() {
    // The name must still lead to what was there; a file put there meanwhile is not replaced.
    if (FPlace.folder->IdentityOf(FPlace.leaf) != FIdentity)
        throw EFCreateError(FPlace.shown, "another file was put in its place during the run; it was not touched");
    // Released only after the identity check, and before the replacement, because an open handle
    // on the destination can block it on some systems.
    FHold.reset();
    // False for NewFile, so a file that appears between the check above and this call is not
    // replaced.
    FNew->PutInPlace(FPlace.leaf, FTarget != TReplaceTarget::NewFile);
}

std::string TReplacement::DiscardNewFile() {
    return FNew->Discard();
}

std::string TReplacement::Fate() const {
    const std::string shown = QuotedName(FPlace.shown);
    return FExisted ? shown + " was left unchanged." : "Nothing was written to " + shown + ".";
}

std::string TReplacement::Discard() {
    const std::string left = DiscardNewFile();
    return left.empty() ? Fate() : Fate() + " But " + Sentence(left);
}

TFileCommandResult ReplaceWith(TReplacement& replacement, const std::function<TFileCommandResult()>& work,
                               const std::function<void()>& beforePutting) {
    try {
        if (work() == TFileCommandResult::Cancelled) {
            // Said by the caller, unless removing the new file failed.
            if (const std::string left = replacement.DiscardNewFile(); !left.empty())
                throw EFileCommandError("The run was interrupted. " + replacement.Fate() + " But " + Sentence(left));
            return TFileCommandResult::Cancelled;
        }
        // Runs only after completed work. If it raises, the last handler discards the new file and
        // the destination is unchanged.
        if (beforePutting) beforePutting();
        replacement.PutInPlace();
    } catch (const EFolderFlushError&) {
        throw;  // in place already: nothing to discard
    } catch (const EFileCommandError&) {
        // The cancel branch above throws this type with the fate already in its message; the last
        // handler would add it a second time.
        throw;
    } catch (...) {
        throw EFileCommandError(Sentence(MessageOf(std::current_exception())) + " " + replacement.Discard());
    }
    return TFileCommandResult::Completed;
}

TFileCommandResult TransformFileReplacing(const std::string& sourceName, const std::string& destinationName,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer,
                                          TFileKeyStream* keyStream) {
    const bool replacesSource = target == TReplaceTarget::Source;
    auto source = std::make_unique<TFileStream>(
        sourceName, replacesSource ? TFileOpenMode::ReadWriteExclusive : TFileOpenMode::ReadShared);
    if (observer) observer->Opened(*source);
    TReplacement replacement(PlaceOfName(destinationName), target, source->Identity(), source.get());
    return ReplaceWith(
        replacement,
        [&] {
            return TransformStream(*source, replacement.Result(), sourceName, managers, action, observer, keyStream);
        },
        [&] { source.reset(); });
}

TFileCommandResult TransformPlaceReplacing(const TFilePlace& file, const TFileIdentity& expected,
                                           std::span<TCipherManager* const> managers, TProcessAction action,
                                           TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    auto source = std::make_unique<TFileStream>(*file.folder, file.leaf, TFileOpenMode::ReadWriteExclusive, file.shown);
    if (source->Identity() != expected) throw EFOpenError(file.shown, kNotTheListedFileReason);
    if (observer) observer->Opened(*source);
    TReplacement replacement(file, TReplaceTarget::Source, expected, source.get());
    return ReplaceWith(
        replacement,
        [&] {
            return TransformStream(*source, replacement.Result(), file.shown, managers, action, observer, keyStream);
        },
        [&] { source.reset(); });
}

}  // namespace norvane
