// Recovery after an in-place rewrite was stopped by force: from the file, its
// journal and the key stream, every byte is brought to the command's complete
// result (finish) or back to the original (undo), the recovery itself
// journaled in the same journal, so that a crash during it is recovered the
// same way. A sector that matches neither side is reported, never guessed.
#pragma once

#include <cstdint>
#include <vector>

#include "app/journal_format.h"
#include "app/journal_hash.h"
#include "app/journal_store.h"
#include "norvane/app/key_stream.h"

namespace norvane {

// A journal that cannot be recovered from as it stands: not a journal, made
// by a later version, damaged, made for another file, or under another password.
class EJournalError : public Exception {
public:
    using Exception::Exception;
};

enum class TRecoveryGoal { Finish, Undo };

struct TRecoveryResult {
    // True once every byte is where the goal wants it, durable, and the journal removed.
    bool complete = false;
    // True when the journal was torn while it was made: no byte of the file
    // had been touched, and the journal is removed (a finish has nothing to go on from).
    bool untouched = false;
    std::int64_t bytesRewritten = 0;
    // The offsets of sectors that matched neither side (the journal is kept for them).
    std::vector<std::int64_t> tornSectors;
};

// Recovers `file` (its identity `identity`, shown as `name` in messages) from
// the journal in `store`, with the key stream of the password given. Raises
// EJournalError before any byte is touched when the journal does not fit the
// file or the password; raises what a read, write or flush raised otherwise.
// `movedBetweenSystems`: the journal came with the file from another place
// (another folder, file system or system), which gives the same file another
// identity; it is then checked by the file's length, the password and the
// sector hashes alone, and refused before any byte is touched when no sector
// of its regions in flight holds either side (it is another file's journal).
TRecoveryResult RecoverFromJournal(TStream& file, const TFileIdentity& identity, const std::string& name,
                                   TJournalStore& store, TFileKeyStream& keyStream, TRecoveryGoal goal,
                                   int hashThreads = JournalHashThreads(), bool movedBetweenSystems = false);

}  // namespace norvane
