// A file command's pass over the file, chunk by chunk, and the restore of a
// pass stopped part-way: the inverse transformation over the bytes rewritten.
#include "norvane/app/file_command.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "norvane/app/messages.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/folder.h"
#include "norvane/platform/secure_memory.h"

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
        pass.destination.StartWriteback(pass.written, n);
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

constexpr const char* kLeftUnchanged = "The file was left unchanged.";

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
    return fate.empty() ? kLeftUnchanged : fate;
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
    // Whether the chunks go through the combined key stream (not the ciphers).
    bool KeyStreamOnly() const { return FStream != nullptr; }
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

// One rewrite in place, in its steps: the pass over every byte, the flush
// (which may run on a thread of its own), and the end: confirmed, or the
// rewritten bytes restored. A cancel or a failure in a step leaves the steps
// after it to the restore.
class TRewrite {
public:
    TRewrite(TStream& file, const std::string& name, std::span<TCipherManager* const> managers,
             TProcessAction action, TFileCommandObserver* observer, TFileKeyStream* keyStream)
        : FFile(file),
          FName(name),
          FAction(action),
          FRuns(managers, action),
          FChunks(FRuns, keyStream, managers),
          FBuffer(static_cast<std::size_t>(kFileCommandChunk)),
          FSize(file.Size()),
          FPass{file, file, FName, FSize, FBuffer, observer} {}

    void Pass() {
        try {
            RunOver(FPass, FChunks.From0(FAction, FSize));
        } catch (...) {
            FFailure = std::current_exception();
        }
    }
    // Every byte is written, and nothing failed so far.
    bool Written() const { return !FFailure && !FPass.cancelled; }
    // A restore needs nothing but the key stream: the ciphers' runs may go on meanwhile.
    bool KeyStreamOnly() const { return FChunks.KeyStreamOnly(); }
    void Flush() {
        if (!Written()) return;
        try {
            FFile.Flush();
        } catch (...) {
            FFailure = std::current_exception();
        }
    }
    // After the flush: whether `confirm` accepts the rewrite (a failure it raises is kept for End).
    bool Confirm(const std::function<void()>& confirm) {
        if (Written() && confirm) {
            try {
                confirm();
            } catch (...) {
                FFailure = std::current_exception();
            }
        }
        return Written();
    }
    // Completed when nothing failed; otherwise the restore, told to
    // `observer`, then `restored` (which puts back what else the rewrite
    // changed), and Cancelled or the failure, saying what became of the file.
    TFileCommandResult End(const TRestoredWhere& where, TFileCommandObserver* observer,
                           const std::function<void()>& restored = {}) {
        if (Written()) return TFileCommandResult::Completed;

        // Restore: the streams start again and undo what was written, as far as
        // the file still reaches (another process may have cut it meanwhile).
        const TProcessAction undo = FAction == actDecipher ? actEncipher : actDecipher;
        std::optional<TRestoreReport> report;
        if (observer) report.emplace(*observer);
        std::int64_t written = FPass.written;
        TPass restore{FFile, FFile, FName, 0, FBuffer, report ? &*report : nullptr, false};
        try {
            written = std::min(written, FFile.Size());
            restore.end = written;
            if (observer) observer->RestoreProgress(0, written);
            RunOver(restore, FChunks.From0(undo, written, true));
            FFile.Flush();
        } catch (...) {
            const std::string cause = FFailure ? Sentence(MessageOf(FFailure)) + " " : std::string();
            throw EFileCommandError(cause + "The file could not be restored: " +
                                    Sentence(MessageOf(std::current_exception())) + " " +
                                    StillTransformed(FFile, restore.written, written));
        }
        std::string notBack;
        if (restored) {
            try {
                restored();
            } catch (...) {
                notBack = "Its content is restored, but not its modification time: " +
                          Sentence(MessageOf(std::current_exception()));
            }
        }
        if (FFailure) {
            std::string fate = RestoredFate(FFile, FSize, where);
            if (!notBack.empty()) fate = fate == kLeftUnchanged ? notBack : fate + " " + notBack;
            throw EFileCommandError(Sentence(MessageOf(FFailure)) + " " + fate);
        }
        if (!notBack.empty()) throw EFileCommandError("Cancelled. " + notBack);
        return TFileCommandResult::Cancelled;
    }

private:
    TStream& FFile;
    std::string FName;
    TProcessAction FAction;
    TCipherRuns FRuns;
    TChunks FChunks;
    SecureBytes FBuffer;
    std::int64_t FSize;
    TPass FPass;
    std::exception_ptr FFailure;
};

// A file opened for a rewrite in place, and what its name leads to now: when
// that is not the file any more, the command fails, and the message says
// where the restored file is.
struct TOpenFile {
    std::unique_ptr<TFileStream> file;
    std::string name;
    std::function<std::optional<TFileIdentity>()> byName;
    TFileIdentity opened;
    TFileTime modified;  // before the rewrite, put back by a restore

    TOpenFile(std::unique_ptr<TFileStream> stream, std::string shown,
              std::function<std::optional<TFileIdentity>()> nameLeadsTo)
        : file(std::move(stream)), name(std::move(shown)), byName(std::move(nameLeadsTo)), opened(file->Identity()), modified(file->ModificationTime()) {
        // A sparse file takes its holes' worth of the disk once rewritten: a
        // full disk would stop it part-way and leave the holes filled.
        const std::int64_t holes = file->UnallocatedBytes(), free = file->FreeSpace();
        if (holes > 0 && free >= 0 && holes > free)
            throw EFOpenError(name, "it is a sparse file, and rewriting it takes " + ByteCountText(holes) +
                                        " more of its disk, which has " + ByteCountText(free) + " free");
    }
    void Confirm() const {
        const std::optional<TFileIdentity> now = byName();
        if (now == opened) return;
        throw EWriteError("Cannot write file " + QuotedName(name),
                          now ? "another file was put in its place while it was rewritten; that file was not touched"
                              : "it was renamed or deleted while it was rewritten");
    }
    void Restored() const { file->SetModificationTime(modified); }
    std::string Where() const {
        if (byName() == opened) return "";
        const std::optional<std::string> now = file->CurrentName();
        return now ? "The file that was rewritten was restored; it is now named " + QuotedName(*now) + "."
                   : "The file that was rewritten was restored, but it has no name any more.";
    }
};

TFileCommandResult RewriteOpenFile(TOpenFile open, std::span<TCipherManager* const> managers,
                                   TProcessAction action, TFileCommandObserver* observer,
                                   TFileKeyStream* keyStream) {
    if (observer) observer->Opened(*open.file);
    return TransformStreamInPlace(
        *open.file, open.name, managers, action, observer, keyStream, [&] { open.Confirm(); },
        [&] { return open.Where(); }, [&] { open.Restored(); });
}

// A rewrite whose flush runs on a thread of its own while the caller goes on.
class TFlushingRewrite : public TUnflushedRewrite {
public:
    TFlushingRewrite(TOpenFile open, std::unique_ptr<TRewrite> rewrite)
        : FOpen(std::move(open)), FRewrite(std::move(rewrite)) {
        try {
            FFlusher = std::thread([this] {
                FRewrite->Flush();
                FFlushed = true;
            });
        } catch (const std::system_error&) {
            FRewrite->Flush();  // no thread to be had: the flush waits here
            FFlushed = true;
        }
    }
    ~TFlushingRewrite() override {
        if (FFinished) return;
        // Never left unfinished: a flush that failed still restores the file.
        try {
            Finish(nullptr);
        } catch (const std::exception&) {
        }
    }
    bool Flushed() override { return FFlushed; }
    bool FinishedWell() override {
        if (!FFlushed) return false;
        Confirm();
        return FRewrite->Written();
    }
    TFileCommandResult Finish(TFileCommandObserver* observer) override {
        Confirm();
        FFinished = true;
        return FRewrite->End([&] { return FOpen.Where(); }, observer, [&] { FOpen.Restored(); });
    }

private:
    void Confirm() {
        if (FConfirmed) return;
        if (FFlusher.joinable()) FFlusher.join();
        FRewrite->Confirm([&] { FOpen.Confirm(); });
        FConfirmed = true;
    }

    TOpenFile FOpen;
    std::unique_ptr<TRewrite> FRewrite;
    std::atomic<bool> FFlushed{false};
    std::thread FFlusher;
    bool FConfirmed = false;
    bool FFinished = false;
};

// The rewrite up to its flush; the flush is left running when only the key
// stream is needed to restore, and waited for here otherwise.
std::unique_ptr<TUnflushedRewrite> StartRewrite(TOpenFile open, std::span<TCipherManager* const> managers,
                                                TProcessAction action, TFileCommandObserver* observer,
                                                TFileKeyStream* keyStream) {
    if (observer) observer->Opened(*open.file);
    auto rewrite = std::make_unique<TRewrite>(*open.file, open.name, managers, action, observer, keyStream);
    rewrite->Pass();
    if (rewrite->Written() && rewrite->KeyStreamOnly())
        return std::make_unique<TFlushingRewrite>(std::move(open), std::move(rewrite));
    rewrite->Flush();
    rewrite->Confirm([&] { open.Confirm(); });
    if (rewrite->End([&] { return open.Where(); }, observer, [&] { open.Restored(); }) ==
        TFileCommandResult::Cancelled)
        return nullptr;
    // Done already: nothing is left to wait for.
    struct TFinished : TUnflushedRewrite {
        bool FinishedWell() override { return true; }
        bool Flushed() override { return true; }
        TFileCommandResult Finish(TFileCommandObserver*) override { return TFileCommandResult::Completed; }
    };
    return std::make_unique<TFinished>();
}

std::unique_ptr<TFileStream> OpenPlace(const TFilePlace& place, const TFileIdentity& expected) {
    auto file = std::make_unique<TFileStream>(*place.folder, place.leaf, TFileOpenMode::ReadWriteExclusive, place.shown);
    if (file->Identity() != expected) throw EFOpenError(place.shown, kNotTheListedFileReason);
    return file;
}

TOpenFile OpenByName(const std::string& name) {
    return TOpenFile(std::make_unique<TFileStream>(name, TFileOpenMode::ReadWriteExclusive), name,
                     [name] { return IdentityOfFile(name); });
}

TOpenFile OpenAtPlace(const TFilePlace& place, const TFileIdentity& expected) {
    return TOpenFile(OpenPlace(place, expected), place.shown,
                     [place] { return place.folder->IdentityOf(place.leaf); });
}

}  // namespace

TFileCommandResult TransformFileInPlace(const std::string& name, std::span<TCipherManager* const> managers,
                                        TProcessAction action, TFileCommandObserver* observer,
                                        TFileKeyStream* keyStream) {
    return RewriteOpenFile(OpenByName(name), managers, action, observer, keyStream);
}

void CheckFileInPlace(const std::string& name) {
    // The command's own open, given up at once.
    const TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
}

TFileCommandResult TransformPlaceInPlace(const TFilePlace& place, const TFileIdentity& expected,
                                         std::span<TCipherManager* const> managers, TProcessAction action,
                                         TFileCommandObserver* observer, TFileKeyStream* keyStream) {
    return RewriteOpenFile(OpenAtPlace(place, expected), managers, action, observer, keyStream);
}

std::unique_ptr<TUnflushedRewrite> StartFileInPlace(const std::string& name,
                                                    std::span<TCipherManager* const> managers,
                                                    TProcessAction action, TFileCommandObserver* observer,
                                                    TFileKeyStream* keyStream) {
    return StartRewrite(OpenByName(name), managers, action, observer, keyStream);
}

std::unique_ptr<TUnflushedRewrite> StartPlaceInPlace(const TFilePlace& place, const TFileIdentity& expected,
                                                     std::span<TCipherManager* const> managers,
                                                     TProcessAction action, TFileCommandObserver* observer,
                                                     TFileKeyStream* keyStream) {
    return StartRewrite(OpenAtPlace(place, expected), managers, action, observer, keyStream);
}

TFileCommandResult TransformStreamInPlace(TStream& file, const std::string& name,
                                          std::span<TCipherManager* const> managers, TProcessAction action,
                                          TFileCommandObserver* observer, TFileKeyStream* keyStream,
                                          const std::function<void()>& confirm, const TRestoredWhere& where,
                                          const std::function<void()>& restored) {
    TRewrite rewrite(file, name, managers, action, observer, keyStream);
    rewrite.Pass();
    rewrite.Flush();
    rewrite.Confirm(confirm);
    return rewrite.End(where, observer, restored);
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
