// The journal's protocol over its store and the file: areas and state slots
// written and flushed in the order that keeps every crash recoverable, the
// file's flushes on a thread of their own.
#include "app/journal_writer.h"

#include <system_error>

#include <algorithm>

#include "norvane/platform/exceptions.h"

namespace norvane {

TJournalWriter::TJournalWriter(TStream& file, TJournalStore& store, const TJournalHeader& header,
                               const TJournalKey& key, int hashThreads)
    : FFile(file), FStore(store), FHeader(header), FKey(key), FHashThreads(hashThreads) {
    FJournal = &FStore.Create();
    // The whole layout at once, zeros where nothing is yet, written rather
    // than left as a hole: a later write then only overwrites, and its flush
    // has no allocation to wait for. Then the first state, flushed with the
    // first region's area: until that flush is over no byte of the file is
    // touched, and whatever part of this reached the disk reads as a journal
    // torn as it was made, or as one with nothing done.
    WriteAt(0, std::vector<unsigned char>(static_cast<std::size_t>(JournalFileSize(FHeader)), 0));
    WriteAt(0, EncodeJournalHeader(FHeader));
    WriteAt(JournalNameOffset(FHeader), EncodeJournalName(FHeader.fileName, FHeader.salt));
    FState.direction = TJournalDirection::TowardsResult;
    FState.done = 0;
    FState.reach = FHeader.fileSize;
    WriteState(false);
    FNextOffset = 0;
    StartFlusher();
}

TJournalWriter::TJournalWriter(TStream& file, TJournalStore& store, const TJournalContents& contents,
                               const TJournalKey& key, int hashThreads)
    : FFile(file), FStore(store), FHeader(contents.header), FKey(key), FState(contents.state),
      FHashThreads(hashThreads) {
    FJournal = FStore.Open();
    if (!FJournal) throw EFOpenError(FStore.Name(), "the journal is not there any more");
    FNextOffset = FState.done;
    for (std::size_t i = 0; i < contents.inFlight.size(); ++i) {
        const TJournalArea& area = contents.inFlight[i];
        FRegions.push_back({contents.areaOf[i], area.offset, area.length});
    }
    std::sort(FRegions.begin(), FRegions.end(), [](const TRegion& a, const TRegion& b) { return a.offset < b.offset; });
    for (const TRegion& region : FRegions)
        if (region.offset == FNextOffset) FNextOffset += region.length;
    StartFlusher();
}

TJournalWriter::~TJournalWriter() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    if (FFlusher.joinable()) FFlusher.join();
}

void TJournalWriter::StartFlusher() {
    try {
        StartFlusherThread();
    } catch (const std::system_error&) {
        FInline = true;  // no thread to be had: each flush runs where it is asked for
    }
}

std::uint64_t TJournalWriter::RequestFlush() {
    std::uint64_t ticket;
    {
        std::lock_guard lock(FMutex);
        ticket = ++FRequested;
    }
    if (!FInline) {
        FChanged.notify_all();
        return ticket;
    }
    std::exception_ptr failure;
    try {
        FFile.Flush();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(FMutex);
    if (failure) FFlushFailure = failure;
    FCompleted = FRequested;
    return ticket;
}

void TJournalWriter::StartFlusherThread() {
    FFlusher = std::thread([this] {
        std::unique_lock lock(FMutex);
        for (;;) {
            FChanged.wait(lock, [this] { return FStopping || FRequested > FCompleted; });
            if (FRequested == FCompleted) return;  // stopping, nothing asked
            const std::uint64_t target = FRequested;
            lock.unlock();
            std::exception_ptr failure;
            try {
                FFile.Flush();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                FFlushFailure = failure;
                FCompleted = FRequested;  // nobody waits for a flush that will not come
            } else {
                FCompleted = std::max(FCompleted, target);
            }
            FChanged.notify_all();
        }
    });
}

void TJournalWriter::WriteAt(std::int64_t offset, std::span<const unsigned char> bytes) {
    FJournal->SetPosition(offset);
    const auto count = static_cast<std::int64_t>(bytes.size());
    if (FJournal->Write(bytes.data(), count) != count)
        throw EWriteError("Cannot write file " + QuotedName(FStore.Name()), "not every byte was written");
}

void TJournalWriter::WriteState(bool flush) {
    ++FState.sequence;
    WriteAt(JournalSlotOffset(static_cast<int>(FState.sequence % 2)), EncodeJournalState(FState, FHeader.salt));
    if (flush) FJournal->Flush();
    FStateBehind = false;
}

void TJournalWriter::RaiseFlushFailure() {
    std::lock_guard lock(FMutex);
    if (FFlushFailure) std::rethrow_exception(FFlushFailure);
}

void TJournalWriter::WaitForFlush(std::uint64_t ticket) {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FCompleted >= ticket; });
    if (FFlushFailure) std::rethrow_exception(FFlushFailure);
}

void TJournalWriter::Retire(bool persist) {
    RaiseFlushFailure();
    std::uint64_t completed;
    {
        std::lock_guard lock(FMutex);
        completed = FCompleted;
    }
    while (!FRegions.empty() && FRegions.front().flushTicket != 0 && FRegions.front().flushTicket <= completed) {
        const TRegion region = FRegions.front();
        FRegions.pop_front();
        // On the target side now: the bounds of the source side close over it.
        if (region.offset == FState.done && region.offset + region.length <= FState.reach)
            FState.done = region.offset + region.length;
        else if (region.offset + region.length == FState.reach && region.offset >= FState.done)
            FState.reach = region.offset;
        FState.inFlight[region.area].reset();
        FStateBehind = true;
    }
    if (persist && FStateBehind) WriteState();
}

void TJournalWriter::BeginRegion(std::int64_t offset, std::span<const unsigned char> cipherSide) {
    // The hashes first: the older region's flush goes on meanwhile.
    BeginRegion(offset, static_cast<std::int64_t>(cipherSide.size()), FKey.RegionHashes(offset, cipherSide, FHashThreads));
}

void TJournalWriter::BeginRegion(std::int64_t offset, std::int64_t length, std::vector<std::uint32_t> hashes) {
    if (offset != FNextOffset || length <= 0 || length > FHeader.regionSize || offset + length > FHeader.fileSize ||
        static_cast<std::int64_t>(hashes.size()) != (length + kJournalSector - 1) / kJournalSector)
        throw Exception("A journaled region must follow the last one and fit its area");
    TJournalArea area{offset, length, 0, std::move(hashes)};
    // An area is taken again only once no durable state lists it.
    Retire(true);
    if (FRegions.size() == kJournalAreas) {
        if (FRegions.front().flushTicket == 0) throw Exception("A journaled region was begun before the one two back was written");
        WaitForFlush(FRegions.front().flushTicket);
        Retire(true);
    }
    int free = 0;
    while (FState.inFlight[free]) ++free;
    area.begunAt = FState.sequence + 1;
    WriteAt(JournalAreaOffset(FHeader, free), EncodeJournalArea(area, FHeader.salt));
    FJournal->Flush();
    FState.inFlight[free] = offset;
    WriteState();
    FRegions.push_back({free, offset, length});
    FNextOffset = offset + length;
}

void TJournalWriter::RegionWritten(std::int64_t offset) {
    for (TRegion& region : FRegions) {
        if (region.offset != offset || region.flushTicket != 0) continue;
        region.flushTicket = RequestFlush();
        return;
    }
    throw Exception("No journaled region waits to be written at that offset");
}

void TJournalWriter::Settle() {
    std::uint64_t last = 0;
    for (const TRegion& region : FRegions)
        last = std::max(last, region.flushTicket);
    if (last) WaitForFlush(last);
    // The state is written with the next one: a durable state that still
    // lists a region whose bytes are durable tells them by their hashes.
    Retire(false);
}

void TJournalWriter::Redirect(TJournalDirection direction, std::int64_t done, std::int64_t reach) {
    FState.direction = direction;
    FState.done = done;
    FState.reach = reach;
    WriteState();
    FNextOffset = done;
    for (const TRegion& region : FRegions)
        if (region.offset == FNextOffset) FNextOffset += region.length;
}

void TJournalWriter::Finish(bool flushFile) {
    for (const TRegion& region : FRegions)
        if (region.flushTicket == 0) throw Exception("A journaled region was never written");
    Settle();
    // Whatever else was written to the file is durable too before the journal goes.
    if (flushFile) WaitForFlush(RequestFlush());
    FJournal = nullptr;
    FStore.Remove();
}

}  // namespace norvane
