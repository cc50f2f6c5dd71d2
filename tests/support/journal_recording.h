// The crash simulator's recording layer: a file and a journal store in memory
// whose writes, flushes, creations and removals go into one log, in the order
// they happened (a flush is one step: what was written before it is on the
// disk), and the disk as a power cut at any step could leave it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/journal_store.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/stream.h"

namespace norvane::test {

struct TDiskEvent {
    enum class TKind { Write, Flush, Create, Remove } kind;
    int file;  // 0: the file rewritten; 1: its journal
    std::int64_t offset = 0;
    std::string bytes;
};

class TDiskLog {
public:
    void Add(TDiskEvent event) {
        std::lock_guard lock(FMutex);
        FEvents.push_back(std::move(event));
    }
    std::vector<TDiskEvent> Events() {
        std::lock_guard lock(FMutex);
        return FEvents;
    }
    std::mutex& Mutex() { return FMutex; }

private:
    std::mutex FMutex;
    std::vector<TDiskEvent> FEvents;
};

// A file in memory whose every change is logged. Its steps hold the log's
// lock, so that a flush on another thread is one step between two writes.
class TRecordingFile : public TStream {
public:
    TRecordingFile(TDiskLog* log, int id, std::string bytes = {}) : FLog(log), FId(id), FData(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        std::lock_guard lock(FMutex);
        const std::int64_t n = std::clamp<std::int64_t>(Length() - FPosition, 0, count);
        std::copy_n(FData.data() + FPosition, n, static_cast<char*>(buffer));
        FPosition += n;
        return n;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        std::lock_guard lock(FMutex);
        const std::string bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        Put(FPosition, bytes);
        FPosition += count;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        std::lock_guard lock(FMutex);
        FPosition = offset + (origin == TSeekOrigin::Current ? FPosition : origin == TSeekOrigin::End ? Length() : 0);
        return FPosition;
    }
    void SetSize(std::int64_t size) override {
        std::lock_guard lock(FMutex);
        if (size > Length()) Put(Length(), std::string(static_cast<std::size_t>(size - Length()), '\0'));
        FData.resize(static_cast<std::size_t>(size));
    }
    std::int64_t Size() override {
        std::lock_guard lock(FMutex);
        return Length();
    }
    void Flush() override {
        std::lock_guard lock(FMutex);
        if (FLog) FLog->Add({TDiskEvent::TKind::Flush, FId, 0, {}});
    }
    std::string Bytes() {
        std::lock_guard lock(FMutex);
        return FData;
    }

private:
    std::int64_t Length() const { return static_cast<std::int64_t>(FData.size()); }
    void Put(std::int64_t offset, const std::string& bytes) {
        if (offset + static_cast<std::int64_t>(bytes.size()) > Length())
            FData.resize(static_cast<std::size_t>(offset) + bytes.size());
        FData.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
        if (FLog) FLog->Add({TDiskEvent::TKind::Write, FId, offset, bytes});
    }

    std::mutex FMutex;
    TDiskLog* FLog;
    int FId;
    std::string FData;
    std::int64_t FPosition = 0;
};

// A journal store in memory: its creation and removal are logged (each lasts
// at once, as the file store flushes the folder), its writes as the file's.
class TRecordingStore : public TJournalStore {
public:
    explicit TRecordingStore(TDiskLog* log, std::optional<std::string> journal = std::nullopt) : FLog(log) {
        if (journal) FJournal = std::make_unique<TRecordingFile>(log, 1, *journal);
    }
    TStream& Create() override {
        if (FJournal) throw EFCreateError(Name(), "File exists");
        if (FLog) FLog->Add({TDiskEvent::TKind::Create, 1, 0, {}});
        FJournal = std::make_unique<TRecordingFile>(FLog, 1);
        return *FJournal;
    }
    TStream* Open() override { return FJournal.get(); }
    void Remove() override {
        if (FLog) FLog->Add({TDiskEvent::TKind::Remove, 1, 0, {}});
        FJournal.reset();
    }
    std::string Name() const override { return "journal"; }
    std::optional<std::string> Bytes() { return FJournal ? std::optional(FJournal->Bytes()) : std::nullopt; }

private:
    TDiskLog* FLog;
    std::unique_ptr<TRecordingFile> FJournal;
};

// The disk after the first `steps` events of a log, given which sectors of the
// writes not yet flushed reached it.
struct TDiskState {
    std::string file;
    std::optional<std::string> journal;  // none: not there
};

// The writes of each file since its last flush within the first `steps`
// events, by their index in the log.
inline std::vector<std::size_t> PendingWrites(const std::vector<TDiskEvent>& events, std::size_t steps) {
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < steps; ++i) {
        const TDiskEvent& event = events[i];
        if (event.kind == TDiskEvent::TKind::Write) {
            pending.push_back(i);
        } else {
            // A flush makes the file's writes durable; a creation or removal ends what came before.
            std::erase_if(pending, [&](std::size_t j) { return events[j].file == event.file; });
        }
    }
    return pending;
}

// The 512-byte sectors of the file that a write touches, counted from its first.
inline std::int64_t SectorsTouched(const TDiskEvent& write) {
    const std::int64_t first = write.offset / 512;
    const std::int64_t last = (write.offset + static_cast<std::int64_t>(write.bytes.size()) - 1) / 512;
    return write.bytes.empty() ? 0 : last - first + 1;
}

// The disk after `steps` events from `before`, each pending write kept only
// in the sectors its mask names (bit i: its i-th sector).
inline TDiskState DiskAfter(const TDiskState& before, const std::vector<TDiskEvent>& events, std::size_t steps,
                            const std::map<std::size_t, std::uint64_t>& keptSectors) {
    TDiskState state = before;
    auto apply = [](std::string& data, std::int64_t offset, const std::string& bytes) {
        if (offset + static_cast<std::int64_t>(bytes.size()) > static_cast<std::int64_t>(data.size()))
            data.resize(static_cast<std::size_t>(offset) + bytes.size());
        data.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    };
    for (std::size_t i = 0; i < steps; ++i) {
        const TDiskEvent& event = events[i];
        switch (event.kind) {
            case TDiskEvent::TKind::Create:
                state.journal = std::string();
                break;
            case TDiskEvent::TKind::Remove:
                state.journal.reset();
                break;
            case TDiskEvent::TKind::Flush:
                break;
            case TDiskEvent::TKind::Write: {
                std::string& data = event.file == 0 ? state.file : *state.journal;
                const auto kept = keptSectors.find(i);
                if (kept == keptSectors.end()) {
                    apply(data, event.offset, event.bytes);
                    break;
                }
                // Sector by sector, as a power cut tears a write.
                const std::int64_t end = event.offset + static_cast<std::int64_t>(event.bytes.size());
                std::int64_t at = event.offset;
                for (int sector = 0; at < end; ++sector) {
                    const std::int64_t next = std::min(end, (at / 512 + 1) * 512);
                    if (kept->second >> sector & 1)
                        apply(data, at, event.bytes.substr(static_cast<std::size_t>(at - event.offset),
                                                           static_cast<std::size_t>(next - at)));
                    at = next;
                }
            }
        }
    }
    return state;
}

}  // namespace norvane::test
