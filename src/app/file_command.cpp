// A file command's pass over the file, chunk by chunk, and the restore of a
// pass stopped part-way: the inverse transformation over the bytes rewritten.
#include "norvane/app/file_command.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/journal_place.h"
#include "app/journal_store.h"
#include "app/journal_writer.h"
#include "app/journaled_rewrite.h"
#include "app/messages.h"
#include "norvane/core/quoted_name.h"
#include "norvane/hash/siphash.h"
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

// What a rewrite in place wrote, chunk by chunk: where each chunk ends and a
// digest of its encrypted side (the bytes written when encrypting, the bytes
// read when decrypting), so that a restore can tell whether the file still
// holds what was written there. The digests are of bytes that were or are on
// the disk encrypted, never of plain text or key stream, and stay in ordinary
// memory: 16 bytes for every chunk of the file. They are SipHash-2-4 under a
// key drawn at random for the pass, fast enough to keep up with a rewrite
// from the kept key stream; without the key, nobody can make other bytes
// that pass for the ones written.
class TWrittenChunks {
public:
    using TDigest = std::uint64_t;
    struct TChunk {
        std::int64_t end;  // from the previous chunk's end
        TDigest digest;
    };

    explicit TWrittenChunks(TProcessAction action) : FEncryptedIsOutput(action != actDecipher) {
        std::random_device random;
        for (std::size_t i = 0; i < FKey.size(); i += 4) {
            const unsigned value = random();
            for (std::size_t j = 0; j < 4; ++j)
                FKey[i + j] = static_cast<unsigned char>(value >> (8 * j));
        }
    }

    // Before a chunk is transformed: its bytes as read, kept while they are
    // the encrypted side, for a write that ends part-way.
    void Read(const unsigned char* data, std::int64_t count) {
        if (FEncryptedIsOutput) return;
        FInput.resize(static_cast<std::size_t>(count));
        std::memcpy(FInput.data(), data, static_cast<std::size_t>(count));
    }
    // After the first `count` bytes of the transformed chunk `data` were written.
    void Written(const unsigned char* data, std::int64_t count) {
        if (count <= 0) return;
        FChunks.push_back({End() + count, Digest(FEncryptedIsOutput ? data : FInput.data(), count)});
    }

    const std::vector<TChunk>& Chunks() const { return FChunks; }
    std::int64_t End() const { return FChunks.empty() ? 0 : FChunks.back().end; }
    // Whether the pass encrypted: the encrypted side of a chunk is then what
    // the file holds, otherwise what the restore makes of it.
    bool EncryptedIsOutput() const { return FEncryptedIsOutput; }
    // Whether `data` is the encrypted side of `chunk` as the pass had it.
    bool StillWritten(const TChunk& chunk, const unsigned char* data, std::int64_t count) {
        return Digest(data, count) == chunk.digest;
    }

private:
    TDigest Digest(const unsigned char* data, std::int64_t count) const {
        return TSipHash::Of(FKey, std::span(data, static_cast<std::size_t>(count)));
    }

    bool FEncryptedIsOutput;
    std::array<unsigned char, kSipHashKeySize> FKey{};
    std::vector<unsigned char> FInput;  // encrypted bytes as read, when decrypting
    std::vector<TChunk> FChunks;
};

// One pass over [0, end) of the source, in chunks, each written to the
// destination at the same offset (the destination may be the source).
struct TPass {
    TStream& source;
    TStream& destination;
    const std::string& name;
    std::int64_t end;
    SecureBytes& buffer;
    TFileCommandObserver* observer = nullptr;
    bool wholeSource = true;           // the source must end at `end`
    TWrittenChunks* record = nullptr;  // told of every chunk written, for a restore
    std::int64_t written = 0;          // bytes actually written so far
    bool cancelled = false;            // the observer asked to stop
};

// Writes the transformed chunk `data` at the pass's position and moves it on.
void WriteChunk(TPass& pass, const unsigned char* data, std::int64_t n, bool inPlace) {
    // A write past the end would extend a file that another program cut,
    // and leave a gap of zeros: the size is checked right before the write.
    const std::int64_t sizeBefore = inPlace ? pass.destination.Size() : 0;
    if (inPlace && sizeBefore < pass.written + n) SizeChanged(pass.name);
    pass.destination.SetPosition(pass.written);
    std::int64_t done = 0;
    try {
        done = pass.destination.Write(data, n);
    } catch (...) {
        // A failed write may have written part of the chunk.
        const std::int64_t start = pass.written;
        pass.written = std::clamp(pass.destination.Position(), start, start + n);
        if (pass.record) pass.record->Written(data, pass.written - start);
        throw;
    }
    if (pass.record) pass.record->Written(data, std::clamp<std::int64_t>(done, 0, n));
    if (done != n) {
        pass.written += std::max<std::int64_t>(0, done);
        throw EWriteError("Cannot write file " + QuotedName(pass.name) + ": not every byte was written");
    }
    pass.destination.StartWriteback(pass.written, n);
    pass.written += n;
    // A cut between that check and the write shows as a file shorter than
    // before, however far the write extended it again: the pass stops there.
    if (inPlace && pass.destination.Size() < sizeBefore) SizeChanged(pass.name);
}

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
        if (pass.record) pass.record->Read(pass.buffer.data(), n);
        transform(pass.buffer.data(), n);
        WriteChunk(pass, pass.buffer.data(), n, inPlace);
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

// Bytes [from, to) of a file.
struct TByteRange {
    std::int64_t from = 0, to = 0;
};

// What a restore found and did, as far as it came.
struct TRestore {
    std::int64_t total = 0;        // the rewritten bytes the file still reached when it began
    std::int64_t done = 0;         // of them, gone through: put back, or left as they are
    std::vector<TByteRange> left;  // left as they are: no longer what was written there
    TByteRange unreached;          // still transformed: the ciphers' chaining cannot pass what was left

    void Leave(std::int64_t from, std::int64_t to) {
        if (to <= from) return;
        if (!left.empty() && left.back().to == from)
            left.back().to = to;
        else
            left.push_back({from, to});
    }
};

// "bytes 0 to 5 and 262144 to 524288": the first few ranges, then how many
// more, up to where.
std::string RangesText(const std::vector<TByteRange>& ranges) {
    constexpr std::size_t kNamed = 4;
    const std::size_t named = ranges.size() <= kNamed ? ranges.size() : kNamed - 1;
    std::string text = "bytes ";
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) text += i + 1 == ranges.size() ? " and " : ", ";
        text += std::to_string(ranges[i].from) + " to " + std::to_string(ranges[i].to);
    }
    if (named < ranges.size())
        text += " and " + std::to_string(ranges.size() - named) + " more ranges up to byte " +
                std::to_string(ranges.back().to);
    return text;
}

// What became of the bytes another program changed. Of a chunk only the
// whole can be compared, so the bytes named may hold some that it did not change.
constexpr const char* kLeftAsTheyAre = "these were left as they are, still transformed where it did not change them";

// "Another program changed bytes ..., or some of them, meanwhile; these were left ...", or "".
std::string ChangedRanges(const TRestore& restore) {
    if (restore.left.empty()) return "";
    return "Another program changed " + RangesText(restore.left) + ", or some of them, meanwhile; " + kLeftAsTheyAre;
}

// What is true of a file whose restore stopped part-way: the file may have
// been cut meanwhile, even below the bytes rewritten, or every byte may be
// back but not on the disk.
std::string StillTransformed(TStream& file, const TRestore& restore) {
    const std::string changed = ChangedRanges(restore);
    const std::string before = changed.empty() ? "" : changed + ". ";
    const std::string every = changed.empty() ? "every byte" : "every other byte";
    std::int64_t end = restore.total;
    try {
        end = std::min(restore.total, file.Size());
    } catch (const std::exception&) {
        return before + "Bytes " + std::to_string(restore.done) + " to " + std::to_string(restore.total) +
               " may still be transformed.";
    }
    if (restore.done >= restore.total)
        return before + (changed.empty() ? "Every byte" : "Every other byte") +
               " is restored, but maybe not on the disk yet.";
    if (restore.done >= end)
        return before + "It was cut to " + std::to_string(end) + " bytes meanwhile; " + every +
               " it still holds is restored.";
    return before + "Bytes " + std::to_string(restore.done) + " to " + std::to_string(end) + " are still transformed.";
}

constexpr const char* kLeftUnchanged = "The file was left unchanged.";

// What another program did meanwhile to a file `size` bytes long before and
// `now` bytes after, which the restore left as it is, and what the restore
// put back; "" when nothing.
std::string LeftAlone(const TRestore& restore, std::int64_t size, std::int64_t now) {
    const bool resized = now != size, changed = !restore.left.empty();
    if (!resized && !changed) return "";
    std::string text = ChangedRanges(restore);
    if (resized) {
        text = "Another program changed its length from " + std::to_string(size) + " to " + std::to_string(now) +
               " bytes meanwhile";
        if (changed) text += ", and " + RangesText(restore.left) + ", or some of them; " + kLeftAsTheyAre;
    }
    if (restore.unreached.to > restore.unreached.from)
        return text + "; the ciphers chain every byte to the bytes before it, so bytes " +
               std::to_string(restore.unreached.from) + " to " + std::to_string(restore.unreached.to) +
               " were not restored either, and every other byte before them is restored.";
    if (!changed) return text + "; every byte that was rewritten and is still there is restored.";
    return text + (resized ? ", and every other byte that was rewritten and is still there is restored."
                           : ", and every other byte is restored.");
}

// Reads up to `count` bytes at the position: fewer only where the stream ends.
std::int64_t ReadUpTo(TStream& stream, unsigned char* data, std::int64_t count) {
    std::int64_t got = 0;
    for (std::int64_t n = 1; got < count && n > 0; got += n)
        n = stream.Read(data + got, count - got);
    return got;
}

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
    TFileKeyStream* Stream() const { return FStream; }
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
             TProcessAction action, TFileCommandObserver* observer, TFileKeyStream* keyStream,
             std::optional<TFileIdentity> journalFor = std::nullopt)
        : FFile(file),
          FName(name),
          FAction(action),
          FRuns(managers, action),
          FChunks(FRuns, keyStream, managers),
          FBuffer(static_cast<std::size_t>(kFileCommandChunk)),
          FSize(file.Size()),
          FWritten(action),
          FPass{file, file, FName, FSize, FBuffer, observer, true, &FWritten},
          FJournalFor(journalFor) {}

    void Pass() {
        try {
            // A file rewritten through the key stream is journaled: a process
            // killed part-way leaves what tells each byte's side.
            if (FJournalFor && FChunks.KeyStreamOnly() && FSize > 0)
                JournaledPass();
            else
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
            // Every byte of a journaled pass was written in a region, and is
            // durable once the last region's flush is over.
            if (FWriter)
                FWriter->Settle();
            else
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
    // After Confirm: a rewrite written, durable and confirmed lets its journal
    // go (End raises what that raised), so that a batch's flushing threads
    // take that off the files still to come.
    void Complete() {
        if (!Written() || !FWriter) return;
        try {
            RemoveJournal();
        } catch (...) {
            FRemoveFailure = std::current_exception();
        }
    }
    // Completed when nothing failed; otherwise the restore, told to
    // `observer`, then `restored` (which puts back what else the rewrite
    // changed), and Cancelled or the failure, saying what became of the file.
    // A restore that left another program's change as it is raises on a
    // cancel too, saying what it left.
    TFileCommandResult End(const TRestoredWhere& where, TFileCommandObserver* observer,
                           const std::function<void()>& restored = {}) {
        if (Written()) {
            if (FRemoveFailure) std::rethrow_exception(std::exchange(FRemoveFailure, nullptr));
            if (FWriter) RemoveJournal();
            return TFileCommandResult::Completed;
        }

        TRestore restore;
        try {
            if (FWriter)
                RestoreJournaled(restore, observer);
            else
                Restore(restore, observer);
            FFile.Flush();
        } catch (...) {
            const std::string cause = FFailure ? Sentence(MessageOf(FFailure)) + " " : std::string();
            throw EFileCommandError(cause +
                                    "The file could not be restored: " + Sentence(MessageOf(std::current_exception())) +
                                    " " + StillTransformed(FFile, restore));
        }
        std::int64_t now = FSize;
        try {
            now = FFile.Size();
        } catch (const std::exception&) {
        }
        const std::string leftAlone = LeftAlone(restore, FSize, now);
        std::string notBack;
        // A file that another program changed meanwhile keeps the time of that change.
        if (restored && leftAlone.empty()) {
            try {
                restored();
            } catch (...) {
                notBack = "Its content is restored, but not its modification time: " +
                          Sentence(MessageOf(std::current_exception()));
            }
        }
        if (FFailure) {
            std::string fate = where ? where() : std::string();
            if (!leftAlone.empty()) fate += (fate.empty() ? "" : " ") + leftAlone;
            if (fate.empty()) fate = kLeftUnchanged;
            if (!notBack.empty()) fate = fate == kLeftUnchanged ? notBack : fate + " " + notBack;
            throw EFileCommandError(Sentence(MessageOf(FFailure)) + " " + fate);
        }
        if (!leftAlone.empty()) throw EFileCommandError("Cancelled. " + leftAlone);
        if (!notBack.empty()) throw EFileCommandError("Cancelled. " + notBack);
        return TFileCommandResult::Cancelled;
    }

private:
    // The pass with a journal: region by region, the hashes of each region's
    // encrypted side durable in the journal before any byte of it is written,
    // its chunks then written as the pass without a journal writes them (and
    // recorded for a restore the same way), its flush left to the journal's
    // own thread while the next region is read.
    void JournaledPass() {
        const std::string place = ChooseJournalPlace(FName, *FJournalFor);
        if (place.empty())
            throw EFCreateError(JournalPlacesOf(FName, *FJournalFor).beside,
                                "neither the file's folder nor NORVANE's state folder takes the journal that a "
                                "rewrite in place keeps; the file was not touched");
        const bool beside = place == JournalPlacesOf(FName, *FJournalFor).beside;
        FStore = std::make_unique<TFileJournalStore>(place, beside);
        FKeys = std::make_unique<TKeyStreamReader>(*FChunks.Stream(), FSize);
        const TJournalAction action = FAction == actDecipher ? TJournalAction::Decipher : TJournalAction::Encipher;
        // The name as any program of the user reaches it, for a listing of pending journals.
        const TJournalHeader header =
            NewJournalHeader(action, *FJournalFor, FSize, JournalRegionSizeFor(FSize, FileCommandRegionSize()), *FKeys,
                             AbsoluteFileName(FName));
        FWriter = std::make_unique<TJournalWriter>(FFile, *FStore, header, JournalKeyOf(header.salt, *FKeys));
        if (beside) FPointer = LeaveJournalPointer(*FJournalFor, AbsoluteFileName(place));
        const TJournalKey& key = FWriter->Key();
        const TChunkTransform transform = FChunks.From0(FAction, FSize);
        const bool encrypting = FWritten.EncryptedIsOutput();
        FRegion = SecureBytes(static_cast<std::size_t>(header.regionSize));
        for (std::int64_t offset = 0; offset < FSize;) {
            const std::int64_t length = std::min(header.regionSize, FSize - offset);
            unsigned char* bytes = FRegion.data();
            FFile.SetPosition(offset);
            if (ReadUpTo(FFile, bytes, length) != length) SizeChanged(FName);
            const std::span<const unsigned char> region(bytes, static_cast<std::size_t>(length));
            std::vector<std::uint32_t> hashes;
            if (encrypting) transform(bytes, length);  // the encrypted side is what is written
            hashes = key.RegionHashes(offset, region, FWriter->HashThreads());
            FWriter->BeginRegion(offset, length, std::move(hashes));
            FInFlight = offset;
            for (std::int64_t at = 0; at < length;) {
                const std::int64_t n = std::min(length - at, kFileCommandChunk);
                FWritten.Read(bytes + at, n);
                if (!encrypting) transform(bytes + at, n);
                WriteChunk(FPass, bytes + at, n, true);
                at += n;
                // A cancel is asked for before the region counts as written
                // (its flush begins there): once the last chunk is past this
                // point, nothing can stop the command any more. A region
                // cancelled after its last chunk is restored as in flight.
                if (FPass.observer && !FPass.observer->Progress(FPass.written, FSize)) {
                    FPass.cancelled = true;
                    return;
                }
                if (at == length) {
                    FWriter->RegionWritten(offset);
                    FInFlight = -1;
                }
            }
            offset += length;
        }
        if (FFile.Size() != FSize) SizeChanged(FName);
    }

    // The pointer to a journal beside the file goes after the journal; one
    // that is left names a journal that is not there, which a listing skips.
    void RemovePointer() {
        if (!FPointer) return;
        FPointer = false;
        try {
            RemoveJournalPointer(*FJournalFor);
        } catch (const Exception&) {
        }
    }

    // Once the rewritten file is durable: its journal goes.
    void RemoveJournal() {
        try {
            FWriter->Finish(false);  // the file is durable (Flush)
            RemovePointer();
        } catch (...) {
            throw EFileCommandError("The file is rewritten, but its journal " + QuotedName(FStore->Name()) +
                                    " could not be removed: " + Sentence(MessageOf(std::current_exception())) +
                                    " Run \"norvane-cli recover\" on the file to remove it.");
        }
        FWriter.reset();
    }

    // The restore of a journaled pass, itself journaled: the journal turned
    // round first (what the pass wrote, durable, is the side to leave), then
    // region by region as the pass went, each region's entry durable before
    // its bytes are put back, so that a process killed during the restore
    // leaves a file that recovers too. The chunks are put back, or left, as
    // the restore without a journal does. A file that another program cut
    // or grew meanwhile no longer fits its journal: the restore runs as
    // without one, and the journal goes.
    void RestoreJournaled(TRestore& restore, TFileCommandObserver* observer) {
        const std::vector<TWrittenChunks::TChunk>& chunks = FWritten.Chunks();
        if (FFile.Size() != FSize) {
            Restore(restore, observer);
            FFile.Flush();
            FWriter.reset();
            FStore->Remove();
            RemovePointer();
            return;
        }
        try {
            // Everything written is durable: the bytes before where the pass
            // stopped are the result, the others the original.
            FFile.Flush();
            FWriter->Settle();
            FWriter->Redirect(TJournalDirection::TowardsOriginal, 0, FWritten.End());
            if (FInFlight >= 0) {
                // The region the pass stopped in leaves the journal, flushed as it
                // is; turned round again so that the restore's regions start at 0.
                FWriter->RegionWritten(FInFlight);
                FWriter->Settle();
                FWriter->Redirect(TJournalDirection::TowardsOriginal, 0, FWritten.End());
                FInFlight = -1;
            }
        } catch (const std::exception&) {
            // The disk took no flush of the file or the journal: the restore
            // runs as without a journal, which then goes, as it no longer
            // tells the bytes' sides.
            FWriter.reset();
            Restore(restore, observer);
            FStore->Remove();
            RemovePointer();
            return;
        }
        restore.total = FWritten.End();
        if (observer) observer->RestoreProgress(0, restore.total);
        const std::int64_t regionSize = FWriter->Header().regionSize;
        for (std::size_t i = 0; i < chunks.size();) {
            const std::int64_t from = i == 0 ? 0 : chunks[i - 1].end;
            std::size_t j = i;
            while (j < chunks.size() && chunks[j].end - from <= regionSize) ++j;
            RestoreRegion(restore, observer, i, j);
            i = j;
        }
        restore.done = restore.total;
        FWriter->Finish();
        FWriter.reset();
        RemovePointer();
    }

    // Puts back the chunks [first, last) of a journaled pass, one region.
    void RestoreRegion(TRestore& restore, TFileCommandObserver* observer, std::size_t first, std::size_t last) {
        const std::vector<TWrittenChunks::TChunk>& chunks = FWritten.Chunks();
        const std::int64_t from = first == 0 ? 0 : chunks[first - 1].end, length = chunks[last - 1].end - from;
        unsigned char* bytes = FRegion.data();
        restore.done = from;
        FFile.SetPosition(from);
        if (ReadUpTo(FFile, bytes, length) != length) SizeChanged(FName);
        std::vector<char> still(last - first);
        auto compare = [&] {
            for (std::size_t i = first; i < last; ++i) {
                const std::int64_t start = i == 0 ? 0 : chunks[i - 1].end;
                still[i - first] = FWritten.StillWritten(chunks[i], bytes + (start - from), chunks[i].end - start);
            }
        };
        // The encrypted side is compared and journaled: as read after an
        // encryption, once undone after a decryption.
        const std::span<const unsigned char> region(bytes, static_cast<std::size_t>(length));
        std::vector<std::uint32_t> hashes;
        if (FWritten.EncryptedIsOutput()) {
            compare();
            hashes = FWriter->Key().RegionHashes(from, region, FWriter->HashThreads());
            FKeys->XorAt(from, bytes, length);
        } else {
            FKeys->XorAt(from, bytes, length);
            compare();
            hashes = FWriter->Key().RegionHashes(from, region, FWriter->HashThreads());
        }
        FWriter->BeginRegion(from, length, std::move(hashes));
        for (std::size_t i = first; i < last; ++i) {
            const std::int64_t start = i == 0 ? 0 : chunks[i - 1].end, n = chunks[i].end - start;
            restore.done = start;
            if (!still[i - first]) {
                restore.Leave(start, chunks[i].end);
            } else {
                FFile.SetPosition(start);
                std::int64_t written = 0;
                try {
                    written = FFile.Write(bytes + (start - from), n);
                } catch (...) {
                    restore.done = std::clamp(FFile.Position(), start, chunks[i].end);
                    throw;
                }
                if (written != n) {
                    restore.done = start + std::clamp<std::int64_t>(written, 0, n);
                    throw EWriteError("Cannot write file " + QuotedName(FName) + ": not every byte was written");
                }
                FFile.StartWriteback(start, n);
            }
            restore.done = chunks[i].end;
            if (observer) observer->RestoreProgress(restore.done, restore.total);
        }
        FWriter->RegionWritten(from);
    }

    // Puts back the chunks that are still as the pass wrote them, as far as
    // the file still reaches (another program may have cut it meanwhile): the
    // streams start again and undo them. A chunk that another program changed
    // or cut is left as it is; the key stream goes on past it, while ciphers
    // that chain the bytes cannot, and the restore stops there.
    void Restore(TRestore& restore, TFileCommandObserver* observer) {
        const std::vector<TWrittenChunks::TChunk>& chunks = FWritten.Chunks();
        restore.total = FWritten.End();  // until the file says how far it still reaches
        const std::int64_t size = FFile.Size();
        restore.total = std::min(restore.total, size);
        if (observer) observer->RestoreProgress(0, restore.total);
        // The chunks that begin before the file's end now; the streams run no further.
        std::size_t reached = 0;
        while (reached < chunks.size() && (reached == 0 ? 0 : chunks[reached - 1].end) < size)
            ++reached;
        const std::int64_t reachedEnd = reached == 0 ? 0 : chunks[reached - 1].end;
        const TChunkTransform undo =
            FChunks.From0(FAction == actDecipher ? actEncipher : actDecipher, reachedEnd, true);
        unsigned char* data = FBuffer.data();
        std::int64_t start = 0;
        for (std::size_t i = 0; i < reached; start = chunks[i++].end) {
            const TWrittenChunks::TChunk& chunk = chunks[i];
            const std::int64_t n = chunk.end - start;
            restore.done = start;
            FFile.SetPosition(start);
            const std::int64_t got = ReadUpTo(FFile, data, n);
            // The encrypted side is compared: as read when the pass encrypted, once undone when it decrypted.
            bool still = got == n && (!FWritten.EncryptedIsOutput() || FWritten.StillWritten(chunk, data, n));
            undo(data, n);
            still = still && (FWritten.EncryptedIsOutput() || FWritten.StillWritten(chunk, data, n));
            // Checked right before the write, which must not extend a file cut meanwhile.
            if (still && FFile.Size() >= chunk.end) {
                FFile.SetPosition(start);
                std::int64_t written = 0;
                try {
                    written = FFile.Write(data, n);
                } catch (...) {
                    restore.done = std::clamp(FFile.Position(), start, chunk.end);
                    throw;
                }
                if (written != n) {
                    restore.done = start + std::clamp<std::int64_t>(written, 0, n);
                    throw EWriteError("Cannot write file " + QuotedName(FName) + ": not every byte was written");
                }
                FFile.StartWriteback(start, n);
            } else {
                restore.Leave(start, start + got);
                if (!FChunks.KeyStreamOnly()) {
                    restore.done = std::min(chunk.end, restore.total);
                    restore.unreached = {restore.done, restore.total};
                    return;
                }
            }
            restore.done = std::min(chunk.end, restore.total);
            if (observer) observer->RestoreProgress(restore.done, restore.total);
        }
    }

    TStream& FFile;
    std::string FName;
    TProcessAction FAction;
    TCipherRuns FRuns;
    TChunks FChunks;
    SecureBytes FBuffer;
    std::int64_t FSize;
    TWrittenChunks FWritten;
    TPass FPass;
    std::exception_ptr FFailure;
    std::exception_ptr FRemoveFailure;  // the journal of a completed rewrite could not be removed
    // The journal, for a file rewritten through the key stream.
    std::optional<TFileIdentity> FJournalFor;
    std::unique_ptr<TFileJournalStore> FStore;
    std::unique_ptr<TKeyStreamReader> FKeys;
    std::unique_ptr<TJournalWriter> FWriter;
    SecureBytes FRegion;
    std::int64_t FInFlight = -1;  // a region begun and not all written, else -1
    bool FPointer = false;        // a pointer to the journal is in the state folder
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
        RefusePendingJournal(name, opened, file->Size());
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
    TRewrite rewrite(*open.file, open.name, managers, action, observer, keyStream, open.opened);
    rewrite.Pass();
    rewrite.Flush();
    rewrite.Confirm([&] { open.Confirm(); });
    return rewrite.End([&] { return open.Where(); }, observer, [&] { open.Restored(); });
}

// A rewrite whose flush runs on a thread of its own while the caller goes on.
class TFlushingRewrite : public TUnflushedRewrite {
public:
    TFlushingRewrite(TOpenFile open, std::unique_ptr<TRewrite> rewrite)
        : FOpen(std::move(open)), FRewrite(std::move(rewrite)) {
        try {
            // Flushed, confirmed (the name is looked up, nothing else) and
            // its journal removed while the caller goes on.
            FFlusher = std::thread([this] {
                FRewrite->Flush();
                FRewrite->Confirm([&] { FOpen.Confirm(); });
                FRewrite->Complete();
                FConfirmed = true;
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
        if (FFlusher.joinable()) FFlusher.join();
        if (FConfirmed) return;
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
    auto rewrite = std::make_unique<TRewrite>(*open.file, open.name, managers, action, observer, keyStream, open.opened);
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
    TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
    RefusePendingJournal(name, file.Identity(), file.Size());
}

void RefusePendingJournal(const std::string& name) {
    const TFolderEntry entry = ExaminePath(name, true);
    if (entry.kind == TFolderEntry::TKind::RegularFile) RefusePendingJournal(name, entry.identity, entry.size);
}

void RefusePendingJournal(const std::string& name, const TFileIdentity& identity, std::int64_t size) {
    const std::optional<TJournalOfFile> found = FindJournalOfFile(name, identity, size);
    if (!found) return;
    const std::string recover = "finish it with \"norvane-cli recover " + QuotedName(name) +
                                "\", or put it back as it was with \"norvane-cli recover --undo " + QuotedName(name) + "\"";
    if (!found->moved)
        throw EFOpenError(name, "a rewrite of it in place was stopped part-way, and its journal is still there; " + recover);
    if (found->others.empty())
        throw EFOpenError(name, "a rewrite of it in place was stopped part-way, and its journal " +
                                    QuotedName(found->journal) +
                                    " came with it when it was copied or moved; " + recover +
                                    " (recover changes nothing when the journal does not fit the file's bytes, and "
                                    "says so)");
    throw EFOpenError(name, "a rewrite of it in place was stopped part-way, and " + MovedJournalsText(found->others) +
                                " are beside it, each made for a file of its name and length; recover takes none "
                                "of them on a guess: remove those that are not this file's, then recover it");
}

std::string MovedJournalsText(const std::vector<std::string>& journals) {
    std::string text = "the journals ";
    for (std::size_t i = 0; i < journals.size(); ++i)
        text += (i == 0 ? "" : i + 1 == journals.size() ? " and " : ", ") + QuotedName(journals[i]);
    return text;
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
                                          const TInPlaceHooks& hooks) {
    TRewrite rewrite(file, name, managers, action, observer, keyStream);
    rewrite.Pass();
    rewrite.Flush();
    rewrite.Confirm(hooks.confirm);
    return rewrite.End(hooks.where, observer, hooks.restored);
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
