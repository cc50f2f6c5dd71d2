// The file command's transformation: a file rewritten in place, in one pass,
// through the cipher objects of a list of managers in order, each chunk
// passing every cipher before it is written back. A cancel or a failure
// part-way applies the same key streams again to what was already rewritten
// and is still as it was written, so the file is left exactly as it was
// unless another program changed it meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "norvane/app/key_stream.h"
#include "norvane/core/protection.h"
#include "norvane/managers/cipher_manager.h"
#include "norvane/platform/folder.h"

namespace norvane {

// Told of the progress of a file command; answering false cancels it.
class TFileCommandObserver {
public:
    virtual ~TFileCommandObserver() = default;
    virtual bool Progress(std::int64_t done, std::int64_t total) = 0;
    // Told of the restore after a cancel or a failure part-way: `done` of the
    // `total` rewritten bytes are back as they were. It runs to its end.
    virtual void RestoreProgress(std::int64_t /*done*/, std::int64_t /*total*/) {}
    // Told of the file to be rewritten (or read, when the result goes
    // elsewhere) once the command holds it open, before anything is written
    // or created: raising there ends the command with everything as it was.
    virtual void Opened(TStream& /*file*/) {}
};

enum class TFileCommandResult { Completed, Cancelled };

// A failure part-way through a file; the message says whether the file was restored.
class EFileCommandError : public Exception {
public:
    using Exception::Exception;
};

// Bytes read, transformed and written back at a time.
inline constexpr std::int64_t kFileCommandChunk = 256 * 1024;

// After a restore, where the restored file is when that is not where it was
// (a sentence), or "".
using TRestoredWhere = std::function<std::string()>;

// Transforms the stream in place (the same as the file below, for any stream);
// `name` names it in messages. The transformed bytes are flushed before the
// command counts as done, and so are the restored ones. `confirm`, when given,
// runs after the flush and before success: raising there fails the command
// like a write error would, and the stream is restored. The restore puts
// back only the chunks that still hold what was written there: the bytes of
// a chunk another program changed or cut meanwhile are left as they are. The
// failure's message says what became of the stream: left unchanged, cut or
// grown by another program meanwhile, which bytes that program changed and
// were left, `where` it is now, or which bytes are still transformed; a
// cancel that left another program's bytes raises EFileCommandError to say so.
// `restored`, when given, runs once every rewritten byte is back and flushed,
// to put back what else the rewrite changed (a file's modification time),
// unless another program changed the stream meanwhile; raising there turns a
// cancel into a failure that says so.
// The hooks are `confirm`, `where` and `restored` above.
struct TInPlaceHooks {
    std::function<void()> confirm;
    TRestoredWhere where;
    std::function<void()> restored;
};
TFileCommandResult TransformStreamInPlace(TStream& stream, const std::string& name,
                                          std::span<TCipherManager* const> managers, TProcessAction action,
                                          TFileCommandObserver* observer = nullptr, TFileKeyStream* keyStream = nullptr,
                                          const TInPlaceHooks& hooks = {});

// Transforms the whole source into the destination (a separate stream) from
// offset 0; on cancel or failure the destination holds a part and is the
// caller's to discard.
TFileCommandResult TransformStream(TStream& source, TStream& destination, const std::string& name,
                                   std::span<TCipherManager* const> managers, TProcessAction action,
                                   TFileCommandObserver* observer = nullptr, TFileKeyStream* keyStream = nullptr);

// Transforms the file `name` in place with `action` through the managers'
// ciphers in the given order. Failures before any byte is touched raise as
// they are ("Cannot open file ..."; a cipher without a key); a failure after
// that raises EFileCommandError once the file is restored, and so does a
// cancel after which another program's change was left. Success means the
// bytes are on the disk and `name` still leads to the file that was rewritten
// (not to another one renamed over it meanwhile).
// `keyStream`, when given, is the managers' combined key stream kept across
// the files of a batch (TFileKeyStream::ForManagers of the same managers);
// without it the command builds its own when every cipher runs in cmOFB.
// A sparse file is refused before any byte is touched when its disk has too
// little free space to fill its holes. A restore puts the file's modification
// time back as well, so that a cancelled or failed command leaves no trace.
TFileCommandResult TransformFileInPlace(const std::string& name, std::span<TCipherManager* const> managers,
                                        TProcessAction action, TFileCommandObserver* observer = nullptr,
                                        TFileKeyStream* keyStream = nullptr);
// Raises what TransformFileInPlace raises when it opens `name`, so that a
// file it would refuse is refused before anything is asked of the user:
// EFOpenError for a name that leads nowhere, a folder, a device or a pipe, a
// read-only file and one that another program holds. Nothing is read or written.
void CheckFileInPlace(const std::string& name);
// Raises EFOpenError, saying how to recover it, when the file `name` of that
// identity and size has a journal of a rewrite in place that was stopped
// part-way, by its identity or moved with it (FindJournalOfFile): until it is
// recovered, no other command reads or rewrites it.
void RefusePendingJournal(const std::string& name, const TFileIdentity& identity, std::int64_t size);
// The same for the regular file that `name` leads to now (nothing for a name that leads nowhere).
void RefusePendingJournal(const std::string& name);
// "the journals A, B and C", their names quoted, for a message.
std::string MovedJournalsText(const std::vector<std::string>& journals);
// The same for a file at a place, reached without following a link, which
// must be the file `expected` (one found by a folder walk).
TFileCommandResult TransformPlaceInPlace(const TFilePlace& place, const TFileIdentity& expected,
                                         std::span<TCipherManager* const> managers, TProcessAction action,
                                         TFileCommandObserver* observer = nullptr,
                                         TFileKeyStream* keyStream = nullptr);

// A rewrite in place whose every byte is written while its flush runs on a
// thread of its own, so that a batch goes on with its next file meanwhile.
class TUnflushedRewrite {
public:
    // Finishes a rewrite that was not finished, without a word: a failed flush still restores the file.
    virtual ~TUnflushedRewrite() = default;
    // Without waiting: true once the flush is over and the rewrite is
    // confirmed (Finish then gives Completed at once); false while the flush
    // runs, or when it failed (Finish then restores the file).
    virtual bool FinishedWell() = 0;
    // Without waiting: whether the flush is over, well or not.
    virtual bool Flushed() = 0;
    // Waits for the flush and checks the name as TransformFileInPlace does:
    // Completed once the bytes are on the disk; otherwise the file is
    // restored (its progress told to `observer`) and EFileCommandError raised.
    virtual TFileCommandResult Finish(TFileCommandObserver* observer = nullptr) = 0;
};

// TransformFileInPlace and TransformPlaceInPlace up to the flush, which the
// caller waits for with Finish(); null after a cancel (the file is restored).
// The key stream must stay as it is until then. Without a key stream (a
// cipher not in cmOFB) the whole command runs here, and Finish has nothing left to do.
std::unique_ptr<TUnflushedRewrite> StartFileInPlace(const std::string& name,
                                                    std::span<TCipherManager* const> managers,
                                                    TProcessAction action, TFileCommandObserver* observer = nullptr,
                                                    TFileKeyStream* keyStream = nullptr);
std::unique_ptr<TUnflushedRewrite> StartPlaceInPlace(const TFilePlace& place, const TFileIdentity& expected,
                                                     std::span<TCipherManager* const> managers,
                                                     TProcessAction action, TFileCommandObserver* observer = nullptr,
                                                     TFileKeyStream* keyStream = nullptr);

}  // namespace norvane
