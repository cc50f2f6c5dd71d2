// A file command whose result replaces a file as a whole: written to a new
// file beside it that nobody sees meanwhile, flushed to the disk and put in
// its place, so that an end of the process at any moment leaves either the
// old file or the new one, never a mix and never a part of the result.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "norvane/app/file_command.h"
#include "norvane/platform/file_system.h"

namespace norvane {

enum class TReplaceTarget {
    // The result replaces the source itself; the source is held exclusively
    // meanwhile. The new file keeps the source's permission bits (read, write
    // and execute for owner, group and others), its access control list and
    // extended attributes and, where the process may, its owner and group;
    // set-user-ID, set-group-ID and sticky bits and file capabilities are
    // dropped. A source whose attributes the new file cannot take is refused.
    // A source with more than one name is refused: its other names would keep
    // the old content.
    Source,
    // The result goes to another name, replacing a regular file of that name
    // (whose permission bits, access control list and extended attributes it
    // keeps); the source is only read and is never the destination under
    // another name.
    OtherFile,
    // The result goes to a name where no file may be: one that appears there
    // meanwhile is not replaced either. It has the source's permission bits
    // and access control list, as far as the umask grants them (from a pipe:
    // what the umask grants a new file).
    NewFile,
};

// The place of the file that `name` leads to, a symbolic link at its end
// followed. Raises EFCreateError(name, reason) for a link that cannot be
// followed (too long, a loop).
TFilePlace PlaceOfName(const std::string& name);

// Where a replacing command puts its result: the destination examined and
// held from the start, and the new file that the result is written to. What
// may not be replaced is refused at construction, before any work: a
// destination that exists and is not a regular file (a device, a pipe, a
// socket, a symbolic link leading nowhere), one that another run holds, and
// the source itself under another name.
class TReplacement {
public:
    // `source` is the identity of what is read (none for a pipe); `from` is
    // the source file (none for a pipe), whose owner the new file takes for
    // TReplaceTarget::Source and whose permissions a new file takes.
    TReplacement(TFilePlace destination, TReplaceTarget target, std::optional<TFileIdentity> source,
                 const TFileStream* from = nullptr);
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    TStream& Result() { return FNew->Stream(); }
    // Puts the result in place, once the destination's name still leads to
    // what was there at the start: when another file was put there
    // meanwhile, it fails and leaves that file alone. Any other handle on the
    // destination must be closed first (one that is open cannot be replaced
    // on every system). EFolderFlushError: the result is in place, but its
    // folder could not be flushed (or it could not be given its permissions).
    void PutInPlace();
    // What became of the destination when the result is not put in place, as
    // a sentence: "FILE was left unchanged." or "Nothing was written to FILE.".
    std::string Fate() const;
    // Removes the new file; what is left behind when that fails, in words.
    std::string DiscardNewFile();
    // Both: the fate, and what was left behind.
    std::string Discard();

private:
    TFilePlace FPlace;
    TReplaceTarget FTarget;
    bool FExisted = false;
    std::optional<TFileIdentity> FIdentity;
    std::unique_ptr<TFileHold> FHold;
    std::unique_ptr<TTemporaryFile> FNew;
};

// Transforms `source` into `destination` (equal to `source` for
// TReplaceTarget::Source) as TReplacement puts it; a symbolic link named as
// the destination is kept, the file it leads to is replaced. A failure part
// way raises EFileCommandError saying what became of the destination.
TFileCommandResult TransformFileReplacing(const std::string& source, const std::string& destination,
                                          TReplaceTarget target, std::span<TCipherManager* const> managers,
                                          TProcessAction action, TFileCommandObserver* observer = nullptr,
                                          TFileKeyStream* keyStream = nullptr);
// The same for a file at a place (reached without following a link) that
// replaces itself; `expected` is the identity it must have.
TFileCommandResult TransformPlaceReplacing(const TFilePlace& file, const TFileIdentity& expected,
                                           std::span<TCipherManager* const> managers, TProcessAction action,
                                           TFileCommandObserver* observer = nullptr,
                                           TFileKeyStream* keyStream = nullptr);

// Runs `work` (which fills the replacement's result, or cancels) and puts the
// result in place; a failure raises EFileCommandError saying what became of
// the destination. `beforePutting` closes what must be closed first.
TFileCommandResult ReplaceWith(TReplacement& replacement, const std::function<TFileCommandResult()>& work,
                               const std::function<void()>& beforePutting = {});

}  // namespace norvane
