// The generator threads: one per stream, each filling a ring of segments
// ahead of the reader, which XORs the streams' segments together.
#include "norvane/app/key_stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/key_stream_budget.h"
#include "norvane/cipher/cipher_modes.h"
#include "norvane/core/byte_helpers.h"

namespace norvane {

// Generates the streams of several ciphers from given registers, one thread
// per stream, `kSegment` bytes at a time, at most `kDepth` segments ahead and
// no further than `limit` bytes (none: -1). A short stream is generated on the
// reader's own thread instead, where starting threads would cost more, and so
// is every stream when the system refuses a thread.
class TKeyStreamGenerator {
public:
    static constexpr std::int64_t kSegment = 64 * 1024;
    static constexpr std::int64_t kDepth = 8;

    TKeyStreamGenerator(const std::vector<TRef<TCipher>>& ciphers, const std::vector<std::uint64_t>& registers,
                        std::int64_t limit)
        : FRegisters(registers), FInline(limit >= 0 && limit <= kSegment) {
        for (const TRef<TCipher>& cipher : ciphers)
            FCiphers.push_back(cipher.Get());
        if (FInline) return;
        for (std::size_t i = 0; i < ciphers.size(); ++i)
            FWorkers.push_back(std::make_unique<Worker>(*FCiphers[i], registers[i], limit));
        try {
            for (auto& worker : FWorkers)
                worker->Start();
        } catch (const std::system_error&) {
            StopWorkers();
            FInline = true;
        }
    }
    ~TKeyStreamGenerator() { StopWorkers(); }

    // The registers of every stream `offset` bytes after the generator's start;
    // the offset lies in the segment the reader is in, or at its end.
    std::vector<std::uint64_t> RegistersAt(std::int64_t offset) {
        if (FInline) return FRegisters;  // generated up to the reader, no further
        std::vector<std::uint64_t> registers;
        const bool atSegmentEnd = offset > 0 && offset % kSegment == 0;
        const std::int64_t segment = atSegmentEnd ? offset / kSegment - 1 : offset / kSegment;
        for (auto& worker : FWorkers)
            registers.push_back(worker->RegisterAt(segment, offset - segment * kSegment));
        return registers;
    }

    // XORs the generator's next `count` bytes into `data`.
    void XorInto(unsigned char* data, std::int64_t count) {
        if (FInline) {
            SecureBytes stream(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < FCiphers.size(); ++i) {
                FCiphers[i]->OutputFeedbackStream(FRegisters[i], stream.data(), count);
                XorBuffers(data, stream.data(), count, data);
            }
            FOffset += count;
            return;
        }
        while (count > 0) {
            const std::int64_t within = FOffset % kSegment;
            const std::int64_t n = std::min(count, kSegment - within);
            // A segment is given back only once the reader is past it, so that
            // the registers at its end can still be read from it.
            if (within == 0 && FOffset > 0)
                for (auto& worker : FWorkers)
                    worker->Release(FOffset / kSegment - 1);
            for (auto& worker : FWorkers)
                worker->XorSegmentInto(FOffset / kSegment, within, data, n);
            FOffset += n;
            data += n;
            count -= n;
        }
    }

private:
    void StopWorkers() {
        for (auto& worker : FWorkers)
            worker->Stop();
        FWorkers.clear();
    }

    struct Worker {
        Worker(const TCipher& source, std::uint64_t start, std::int64_t end)
            : cipher(source), reg(start), limit(end), ring(static_cast<std::size_t>(kSegment * kDepth)) {}

        void Start() {
            thread = std::thread([this] { Run(); });
        }
        void Stop() {
            {
                std::lock_guard guard(lock);
                stopping = true;
            }
            changed.notify_all();
            if (thread.joinable()) thread.join();
        }
        void Run() {
            for (std::int64_t segment = 0; limit < 0 || segment * kSegment < limit; ++segment) {
                {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return stopping || segment - released < kDepth; });
                    if (stopping) return;
                    startRegisters.push_back(reg);  // of segment `firstStart + size - 1`
                }
                const std::int64_t length = limit < 0 ? kSegment : std::min(kSegment, limit - segment * kSegment);
                cipher.OutputFeedbackStream(reg, Slot(segment), length);
                {
                    std::lock_guard guard(lock);
                    produced = segment + 1;
                }
                changed.notify_all();
            }
        }
        unsigned char* Slot(std::int64_t segment) { return ring.data() + (segment % kDepth) * kSegment; }
        void XorSegmentInto(std::int64_t segment, std::int64_t within, unsigned char* data, std::int64_t n) {
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return produced > segment; });
            }
            XorBuffers(data, Slot(segment) + within, n, data);
        }
        // The register `within` bytes into a segment the reader has not left:
        // the last eight bytes of the stream are the register.
        std::uint64_t RegisterAt(std::int64_t segment, std::int64_t within) {
            std::uint64_t r;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return produced > segment; });
                r = startRegisters[static_cast<std::size_t>(segment - firstStart)];
            }
            if (within >= 8) return LoadBigEndian64(Slot(segment) + within - 8);
            SecureBytes scratch(static_cast<std::size_t>(within));
            cipher.OutputFeedbackStream(r, scratch.data(), within);
            return r;
        }
        // The reader has left the segment: its slot may be refilled, and its
        // start register is no longer asked for.
        void Release(std::int64_t segment) {
            {
                std::lock_guard guard(lock);
                released = segment + 1;
                while (firstStart < released && !startRegisters.empty()) {
                    startRegisters.pop_front();
                    ++firstStart;
                }
            }
            changed.notify_all();
        }

        const TCipher& cipher;
        std::uint64_t reg;
        std::int64_t limit;
        SecureBytes ring;
        std::mutex lock;
        std::condition_variable changed;
        std::int64_t produced = 0, released = 0;
        std::deque<std::uint64_t> startRegisters;  // of the segments begun and not released
        std::int64_t firstStart = 0;               // the segment of its first entry
        bool stopping = false;
        std::thread thread;
    };

    std::vector<const TCipher*> FCiphers;
    std::vector<std::uint64_t> FRegisters;  // of the inline generation
    bool FInline;
    std::vector<std::unique_ptr<Worker>> FWorkers;
    std::int64_t FOffset = 0;
};

std::unique_ptr<TFileKeyStream> TFileKeyStream::ForManagers(std::span<TCipherManager* const> managers,
                                                            std::int64_t keepLimit) {
    // Each stream with the number of times it occurs; an even count cancels.
    std::vector<TRef<TCipher>> sources;
    std::vector<std::pair<TCipher*, int>> streams;
    for (TCipherManager* manager : managers) {
        TCipher& cipher = manager->CipherObject();
        if (cipher.Mode() != cmOFB || cipher.BlockSize() != 8) return nullptr;
        sources.emplace_back(&cipher);
        auto same = std::find_if(streams.begin(), streams.end(),
                                 [&](const auto& stream) { return stream.first->SameKeyAs(cipher); });
        if (same != streams.end())
            ++same->second;
        else
            streams.emplace_back(&cipher, 1);
    }
    std::vector<TRef<TCipher>> odd;
    for (const auto& [cipher, count] : streams)
        if (count % 2 == 1) odd.push_back(cipher->Clone());
    return std::unique_ptr<TFileKeyStream>(new TFileKeyStream(std::move(sources), std::move(odd), keepLimit));
}

TFileKeyStream::TFileKeyStream(std::vector<TRef<TCipher>> sources, std::vector<TRef<TCipher>> ciphers,
                               std::int64_t keepLimit)
    : FSources(std::move(sources)), FCiphers(std::move(ciphers)), FKeepLimit(keepLimit) {
    for (const TRef<TCipher>& source : FSources)
        FSourceGenerations.push_back(source->KeyGeneration());
    for (const TRef<TCipher>& cipher : FCiphers)
        FInitialRegisters.push_back(LoadBigEndian64(cipher->InitVector()));
    FRegistersAtKept = FInitialRegisters;
}

TFileKeyStream::~TFileKeyStream() = default;

bool TFileKeyStream::Current() const {
    for (std::size_t i = 0; i < FSources.size(); ++i)
        if (FSources[i]->KeyGeneration() != FSourceGenerations[i]) return false;
    return true;
}

bool TFileKeyStream::MadeFrom(std::span<TCipherManager* const> managers) {
    if (managers.size() != FSources.size()) return false;
    for (std::size_t i = 0; i < managers.size(); ++i)
        if (&managers[i]->CipherObject() != FSources[i].Get()) return false;
    return Current();
}

void TFileKeyStream::Restart(std::int64_t passLength) {
    if (!Current()) throw EKeyStreamError("The key stream's ciphers were keyed again after it was made.");
    NoteRegistersAtKept();
    FPosition = 0;
    FPassLength = passLength;
    FGenerator.reset();
}

void TFileKeyStream::NoteRegistersAtKept() {
    if (!FKeptGrew) return;
    FRegistersAtKept = FGenerator->RegistersAt(FKeptSize - FGeneratorStart);
    FKeptGrew = false;
}

std::int64_t TFileKeyStream::RoomToKeep(std::int64_t wanted) {
    if (!FKept) {
        // The budget was set before (the desktop program sets it at its
        // start, before its windows take their memory): no more than the
        // process's limits leave now.
        FKeepLimit = std::min(FKeepLimit, KeyStreamBudgetNow());
        FKept = std::make_unique<TSecretRegion>(static_cast<std::size_t>(FKeepLimit));
        FKeepLimit = std::min(FKeepLimit, static_cast<std::int64_t>(FKept->Capacity()));
    }
    wanted = std::min(wanted, FKeepLimit - FKeptSize);
    if (wanted > 0 && !FKept->Grow(static_cast<std::size_t>(FKeptSize + wanted))) {
        FKeepLimit = FKeptSize;
        return 0;
    }
    return wanted;
}

void TFileKeyStream::XorInto(unsigned char* data, std::int64_t count) {
    if (FPassLength >= 0 && count > FPassLength - FPosition)
        throw EKeyStreamError("The key stream was read past the length of its pass.");
    if (FCiphers.empty() || count <= 0) {
        FPosition += std::max<std::int64_t>(count, 0);
        return;
    }
    // From the kept bytes first.
    if (FPosition < FKeptSize) {
        const std::int64_t n = std::min(count, FKeptSize - FPosition);
        XorBuffers(data, FKept->Data() + FPosition, n, data);
        FPosition += n;
        data += n;
        count -= n;
        if (count <= 0) return;
    }
    // Then from the generator, which starts where the kept bytes end.
    if (!FGenerator) {
        FGenerator = std::make_unique<TKeyStreamGenerator>(FCiphers, FRegistersAtKept,
                                                           FPassLength < 0 ? -1 : FPassLength - FKeptSize);
        FGeneratorStart = FKeptSize;
    }
    // While there is room, what the generator gives is kept too.
    if (FPosition < FKeepLimit) {
        const std::int64_t n = RoomToKeep(count);
        if (n > 0) {
            unsigned char* fresh = FKept->Data() + FKeptSize;
            std::memset(fresh, 0, static_cast<std::size_t>(n));
            FGenerator->XorInto(fresh, n);
            XorBuffers(data, fresh, n, data);
            FKeptGrew = true;
            FPosition += n;
            FKeptSize += n;
            data += n;
            count -= n;
        }
        // At the end of the keeping: the registers there, for every pass after.
        if (FKeptSize == FKeepLimit) NoteRegistersAtKept();
        if (count <= 0) return;
    }
    FGenerator->XorInto(data, count);
    FPosition += count;
}

void TFileKeyStream::Skip(std::int64_t count) {
    if (FPassLength >= 0 && count > FPassLength - FPosition)
        throw EKeyStreamError("The key stream was read past the length of its pass.");
    if (FCiphers.empty() || count <= 0) {
        FPosition += std::max<std::int64_t>(count, 0);
        return;
    }
    const std::int64_t kept = std::clamp<std::int64_t>(FKeptSize - FPosition, 0, count);
    FPosition += kept;
    count -= kept;
    if (count <= 0) return;
    SecureBytes scratch(static_cast<std::size_t>(std::min(count, TKeyStreamGenerator::kSegment)));
    while (count > 0) {
        const std::int64_t n = std::min(count, static_cast<std::int64_t>(scratch.size()));
        XorInto(scratch.data(), n);
        count -= n;
    }
}

}  // namespace norvane
