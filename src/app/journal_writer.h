// The journal's write protocol, as an in-place rewrite calls it: before a
// region of the file is rewritten, its sector hashes are durable in the
// journal; once the region's data is flushed (on a thread of its own, while
// the rewrite goes on), the journal moves on; once everything is durable, the
// journal is removed. Two regions may be in flight at once, one per area.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "app/journal_format.h"
#include "app/journal_hash.h"
#include "app/journal_store.h"

namespace norvane {

class TJournalWriter {
public:
    // A new journal for `file` (the header's salt and check already made):
    // the header and the first state (towards the result, nothing done) are
    // written, and durable with the first region's area, before any byte of
    // the file is touched.
    TJournalWriter(TStream& file, TJournalStore& store, const TJournalHeader& header, const TJournalKey& key,
                   int hashThreads = JournalHashThreads());
    // Goes on with the journal `contents` read from the store, as a recovery
    // does: its regions in flight are taken as begun and not yet written, so
    // that RegionWritten follows once their sectors are put right.
    TJournalWriter(TStream& file, TJournalStore& store, const TJournalContents& contents, const TJournalKey& key,
                   int hashThreads = JournalHashThreads());
    // Waits for the flushes; a journal not finished stays where it is.
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    // Before [offset, offset + cipherSide.size()) is rewritten: its entry, the
    // hashes of the cipher-text side of its bytes (those about to be written
    // when enciphering, those there when deciphering), made durable. The
    // region starts where the last one ended (the first at the state's
    // `done`) and is at most the header's region size. Waits, when both areas
    // are in flight, for the older region's flush. Raises what a write or a
    // flush of either file raised.
    void BeginRegion(std::int64_t offset, std::span<const unsigned char> cipherSide);
    // The same with the hashes made already (by the key's RegionHashes, on
    // another thread while the rewrite went on).
    void BeginRegion(std::int64_t offset, std::int64_t length, std::vector<std::uint32_t> hashes);
    const TJournalKey& Key() const { return FKey; }
    int HashThreads() const { return FHashThreads; }
    // After every byte of the region at `offset` was written: its flush starts.
    void RegionWritten(std::int64_t offset);
    // Waits for every written region's flush and lets the journal move on
    // (its state written with the next one, or not at all when it is removed).
    void Settle();
    // Turns the journal round, as a recovery that was asked the other way
    // does: from now on it heads for `direction`, with the bytes in [done,
    // reach) outside the regions in flight on the source side. Durable when it returns.
    void Redirect(TJournalDirection direction, std::int64_t done, std::int64_t reach);
    // Once every region is written: waits for the flushes, flushes the file
    // once more unless `flushFile` is false (every write of it was in a
    // region, and Settle was waited for), then removes the journal, the
    // removal flushed to its folder.
    void Finish(bool flushFile = true);

    const TJournalState& State() const { return FState; }
    const TJournalHeader& Header() const { return FHeader; }
    // Where the next region starts.
    std::int64_t NextOffset() const { return FNextOffset; }

private:
    struct TRegion {
        int area;
        std::int64_t offset, length;
        std::uint64_t flushTicket = 0;  // 0: not written yet
    };
    // The flusher thread, or flushes where they are asked for when the
    // system gives no thread.
    void StartFlusher();
    void StartFlusherThread();
    // Asks for a flush of the file; returns the ticket that WaitForFlush waits for.
    std::uint64_t RequestFlush();
    void WriteAt(std::int64_t offset, std::span<const unsigned char> bytes);
    // The next state, in the slot the older one is in; flushed unless `flush` is false.
    void WriteState(bool flush = true);
    // Drops the regions whose flush is over from the state; when `persist`,
    // writes it if it changed (now or at an earlier Retire that did not).
    void Retire(bool persist);
    void WaitForFlush(std::uint64_t ticket);
    void RaiseFlushFailure();

    TStream& FFile;
    TJournalStore& FStore;
    TStream* FJournal = nullptr;
    TJournalHeader FHeader;
    TJournalKey FKey;
    TJournalState FState;
    int FHashThreads;
    std::deque<TRegion> FRegions;  // in flight, oldest first
    std::int64_t FNextOffset = 0;
    bool FStateBehind = false;  // the durable state lists regions that are retired

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::uint64_t FRequested = 0, FCompleted = 0;
    std::exception_ptr FFlushFailure;
    bool FStopping = false;
    bool FInline = false;
    std::thread FFlusher;
};

}  // namespace norvane
