// A file command's pass over the file, chunk by chunk, and the restore of a
// pass stopped part-way: the inverse transformation over the bytes rewritten.
#include "app/file_command.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/messages.h"
#include "core/quoted_name.h"
#include "platform/file_stream.h"
#include "platform/folder.h"
#include "platform/secure_memory.h"

namespace norvane {
namespace {

// What a pass does to each chunk, in the order the chunks come from offset 0.
using TChunkTransform = std::function<void(unsigned char* data, std::int64_t count)>;

[[noreturn]] void SizeChanged(const std::string& name) {
    throw EReadError("Cannot read file " + QuotedName(name) + ": its size changed while it was rewritten");
}

// One pass over [0, end) of the source, in chunks, each written to the
// destination at the same offset (the destination may be the source).
struct TPass {
    TStream& source;
    TStream& destination;
    const std::string& name;
    std::int64_t end;
    SecureBytes& buffer;
    TFileCommandObserver* observer = nullptr;
    bool wholeSource = true;   // the source must end at `end`
    std::int64_t written = 0;  // bytes actually written so far
    bool cancelled = false;    // the observer asked to stop
};

// Runs the transformation over the pass. A source that ends early, or a file
// rewritten in place that shrinks under it, is a failure: nothing is written
// beyond the file's end.
void RunOver(TPass& pass, const TChunkTransform& transform) {
    const bool inPlace = &pass.source == &pass.destination;
    while (pass.written < pass.end) {
        const std::int64_t want = std::min(pass.end - pass.written, kFileCommandChunk);
        pass.source.SetPosition(pass.written);
        const std::int64_t n = pass.source.Read(pass.buffer.data(), want);
        if (n <= 0) SizeChanged(pass.name);
        transform(pass.buffer.data(), n);
        if (inPlace && pass.destination.Size() < pass.written + n) SizeChanged(pass.name);
        pass.destination.SetPosition(pass.written);
        std::int64_t done = 0;
        try {
            done = pass.destination.Write(pass.buffer.data(), n);
        } catch (...) {
            pass.written = pass.destination.Position();  // a failed write may have written part of the chunk
            throw;
        }
        if (done != n) {
            pass.written += std::max<std::int64_t>(0, done);
            throw EWriteError("Cannot write file " + QuotedName(pass.name) + ": not every byte was written");
        }
        pass.written += n;
        if (pass.observer && !pass.observer->Progress(pass.written, pass.end)) {
            pass.cancelled = true;
            return;
        }
    }
    if (pass.wholeSource && pass.source.Size() != pass.end) SizeChanged(pass.name);
}

// Begins a run of every cipher (a cipher without a key refuses here, before
// any byte is read) and ends every begun run on every path.
class TCipherRuns {
public:
    TCipherRuns(std::span<TCipherManager* const> managers, TProcessAction action) : FAction(action) {
        for (TCipherManager* manager : managers)
            FCiphers.push_back(&manager->CipherObject());
        for (; FBegun < FCiphers.size(); ++FBegun)
            FCiphers[FBegun]->BeginProcess(action);
    }
    ~TCipherRuns() {
        for (std::size_t i = 0; i < FBegun; ++i)
            FCiphers[i]->EndProcess(FAction);
    }
    TCipherRuns(const TCipherRuns&) = delete;
    TCipherRuns& operator=(const TCipherRuns&) = delete;

    std::span<TCipher* const> Ciphers() const { return FCiphers; }
    // Every stream starts again from its initial vector, for `action`.
    void Restart(TProcessAction action) {
        for (TCipher* cipher : FCiphers) {
            cipher->EndProcess(FAction);
            cipher->BeginProcess(action);
        }
        FAction = action;
    }

private:
    std::vector<TCipher*> FCiphers;
    std::size_t FBegun = 0;
    TProcessAction FAction;
};

// What is true of a file whose restore stopped after `restored` of the
// `written` bytes: the file may have been cut meanwhile, even below them, or
// every byte may be back but not on the disk.
std::string StillTransformed(TStream& file, std::int64_t restored, std::int64_t written) {
    std::int64_t end = written;
    try {
        end = std::min(written, file.Size());
    } catch (const std::exception&) {
        return "Bytes " + std::to_string(restored) + " to " + std::to_string(written) + " may still be transformed.";
    }
    if (restored >= written) return "Every byte is restored, but maybe not on the disk yet.";
    if (restored >= end)
        return "It was cut to " + std::to_string(end) + " bytes meanwhile; every byte it still holds is restored.";
    return "Bytes " + std::to_string(restored) + " to " + std::to_string(end) + " are still transformed.";
}

// What became of a file whose restore went through, `size` bytes long before.
std::string RestoredFate(TStream& file, std::int64_t size, const TRestoredWhere& where) {
    std::string fate = where ? where() : std::string();
    std::int64_t now = size;
    try {
        now = file.Size();
    } catch (const std::exception&) {
    }
    if (now != size)
        return fate + (fate.empty() ? "" : " ") + "Another program changed its length from " + std::to_string(size) +
               " to " + std::to_string(now) + " bytes meanwhile; every byte that was rewritten and is still there is restored.";
    return fate.empty() ? "The file was left unchanged." : fate;
}

// Passes the restore's progress on as such; a restore is never cancelled.
class TRestoreReport : public TFileCommandObserver {
public:
    explicit TRestoreReport(TFileCommandObserver& observer) : FObserver(observer) {}
    bool Progress(std::int64_t done, std::int64_t total) override {
        FObserver.RestoreProgress(done, total);
        return true;
    }

private:
    TFileCommandObserver& FObserver;
};

// The transformation of the chunks: the ciphers one after the other, or, when
// every stream is a key stream, the combined stream in one pass.
class TChunks {
public:
    TChunks(TCipherRuns& runs, TFileKeyStream* shared, std::span<TCipherManager* const> managers)
        : FRuns(runs), FStream(shared) {
        if (!FStream) {
            FOwnStream = TFileKeyStream::ForManagers(managers);
            FStream = FOwnStream.get();
        }
    }
    // The transformation from offset 0 for `action`; `inverse` undoes the
    // forward one: the inverse action through the ciphers in reverse order.
    TChunkTransform From0(TProcessAction action, std::int64_t length, bool inverse = false) {
        if (FStream) {
            FStream->Restart(length);
            return [this](unsigned char* data, std::int64_t count) { FStream->XorInto(data, count); };
        }
        FRuns.Restart(action);
        if (inverse)
            return [this, action](unsigned char* data, std::int64_t count) {
                for (auto cipher = FRuns.Ciphers().rbegin(); cipher != FRuns.Ciphers().rend(); ++cipher)
                    (*cipher)->ProcessChunk(data, count, action);
            };
        return [this, action](unsigned char* data, std::int64_t count) {
            for (TCipher* cipher : FRuns.Ciphers())
                cipher->ProcessChunk(data, count, action);
        };
    }

private:
    TCipherRuns& FRuns;
    std::unique_ptr<TFileKeyStream> FOwnStream;
    TFileKeyStream* FStream;
};

// Rewrites an open file in place. `byName` tells what its name leads to now;
// when that is not the file, the command fails, and the message says where
// the restored file is.
TFileCommandResult RewriteOpenFile(TFileStream& file, const std::string& name,
                                   const std::function<std::optional<TFileIdentity>()>& byName,
                                   std::span<TCipherManager* const> managers, TProcessAction action,
                                   TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    // A sparse file takes its holes' worth of the disk once rewritten: a full
    // disk would stop it part-way and leave the holes filled.
    const std::int64_t holes = file.UnallocatedBytes(), free = file.FreeSpace();
    if (holes > 0 && free >= 0 && holes > free)
        throw EFOpenError(name, "it is a sparse file, and rewriting it takes " + ByteCountText(holes) +
                                    " more of its disk, which has " + ByteCountText(free) + " free");
    const TFileIdentity opened = file.Identity();
    const auto where = [&]() -> std::string {
        if (byName() == opened) return "";
        const std::optional<std::string> now = file.CurrentName();
        return now ? "The file that was rewritten was restored; it is now named " + QuotedName(*now) + "."
                   : "The file that was rewritten was restored, but it has no name any more.";
    };
    return TransformStreamInPlace(
        file, name, managers, action, observer, keyStream,
        [&] {
            const std::optional<TFileIdentity> now = byName();
            if (now == opened) return;
            throw EWriteError("Cannot write file " + QuotedName(name),
                              now ? "another file was put in its place while it was rewritten; that file was not touched"
                                  : "it was renamed or deleted while it was rewritten");
        },
        where);
}

}  // namespace

TFileCommandResult TransformFileInPlace(const std::string& name, std::span<TCipherManager* const> managers,
                                        TProcessAction action, TFileCommandObserver* observer,
                                        TFileKeyStream* keyStream) {
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    return RewriteOpenFile(
        file, name, [&] { return IdentityOfFile(name); }, managers, action, observer, keyStream);
}

TFileCommandResult TransformPlaceInPlace(const TFilePlace& place, const TFileIdentity& expected,
                                         std::span<TCipherManager* const> managers, TProcessAction action,
                                         TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    TFileStream file(*place.folder, place.leaf, TFileOpenMode::ReadWriteExclusive, place.shown);
    if (file.Identity() != expected) throw EFOpenError(place.shown, kNotTheListedFileReason);
    return RewriteOpenFile(
        file, place.shown, [&] { return place.folder->IdentityOf(place.leaf); }, managers, action, observer,
        keyStream);
}

TFileCommandResult TransformStreamInPlace(TStream& file, const std::string& name,
                                          std::span<TCipherManager* const> managers, TProcessAction action,
                                          TFileCommandObserver* observer, TFileKeyStream* keyStream,
                                          const std::function<void()>& confirm, const TRestoredWhere& where) {
    TCipherRuns runs(managers, action);
    TChunks chunks(runs, keyStream, managers);
    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    const std::int64_t size = file.Size();
    TPass pass{file, file, name, size, buffer, observer};
    std::exception_ptr failure;
    try {
        RunOver(pass, chunks.From0(action, size));
        if (!pass.cancelled) {
            file.Flush();
            if (confirm) confirm();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && !pass.cancelled) return TFileCommandResult::Completed;

    // Restore: the streams start again and undo what was written, as far as
    // the file still reaches (another process may have cut it meanwhile).
    const TProcessAction undo = action == actDecipher ? actEncipher : actDecipher;
    std::optional<TRestoreReport> report;
    if (observer) report.emplace(*observer);
    std::int64_t written = pass.written;
    TPass restore{file, file, name, 0, buffer, report ? &*report : nullptr, false};
    try {
        written = std::min(written, file.Size());
        restore.end = written;
        if (observer) observer->RestoreProgress(0, written);
        RunOver(restore, chunks.From0(undo, written, true));
        file.Flush();
    } catch (...) {
        const std::string cause = failure ? Sentence(MessageOf(failure)) + " " : std::string();
        throw EFileCommandError(cause + "The file could not be restored: " +
                                Sentence(MessageOf(std::current_exception())) + " " +
                                StillTransformed(file, restore.written, written));
    }
    if (failure) throw EFileCommandError(Sentence(MessageOf(failure)) + " " + RestoredFate(file, size, where));
    return TFileCommandResult::Cancelled;
}

TFileCommandResult TransformStream(TStream& source, TStream& destination, const std::string& name,
                                   std::span<TCipherManager* const> managers, TProcessAction action,
                                   TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    TCipherRuns runs(managers, action);
    TChunks chunks(runs, keyStream, managers);
    SecureBytes buffer(static_cast<std::size_t>(kFileCommandChunk));
    const std::int64_t size = source.Size();
    TPass pass{source, destination, name, size, buffer, observer};
    RunOver(pass, chunks.From0(action, size));
    return pass.cancelled ? TFileCommandResult::Cancelled : TFileCommandResult::Completed;
}

}  // namespace norvane
