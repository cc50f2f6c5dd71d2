// The sector hashes of a region, chunk by chunk, on a few threads kept for a pass.
#include "norvane/app/region_hasher.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "norvane/platform/exceptions.h"

namespace norvane {

TRegionHasher::TRegionHasher(const TJournalKey& key, int threads) : FKey(key) {
    for (int i = 0; i < threads; ++i) {
        try {
            FThreads.emplace_back([this] {
                std::unique_lock lock(FMutex);
                for (;;) {
                    FChanged.wait(lock, [this] { return FStopping || !FJobs.empty(); });
                    if (FJobs.empty()) return;  // stopping
                    const TJob job = FJobs.front();
                    FJobs.pop_front();
                    ++FBusy;
                    lock.unlock();
                    Run(job);
                    lock.lock();
                    --FBusy;
                    FChanged.notify_all();
                }
            });
        } catch (const std::system_error&) {
            break;  // the threads there are do it
        }
    }
}

TRegionHasher::~TRegionHasher() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
        FJobs.clear();
    }
    FChanged.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TRegionHasher::Begin(std::int64_t offset, std::int64_t length) {
    std::lock_guard lock(FMutex);
    FOffset = offset;
    FHashes.assign(static_cast<std::size_t>((length + kJournalSector - 1) / kJournalSector), 0);
    FFailure = nullptr;
}

void TRegionHasher::Run(const TJob& job) {
    try {
        const std::vector<std::uint32_t> hashes = FKey.RegionHashes(FOffset + job.at, job.bytes, 1);
        const auto first = static_cast<std::size_t>(job.at / kJournalSector);
        if (first + hashes.size() > FHashes.size()) throw Exception("A chunk reaches past its region");
        std::copy(hashes.begin(), hashes.end(), FHashes.begin() + static_cast<std::ptrdiff_t>(first));
    } catch (...) {
        std::lock_guard lock(FMutex);
        if (!FFailure) FFailure = std::current_exception();
    }
}

void TRegionHasher::Add(std::int64_t at, std::span<const unsigned char> bytes) {
    if (at % kJournalSector != 0) throw Exception("A chunk of a region starts at a sector");
    if (FThreads.empty()) {
        Run({at, bytes});
        return;
    }
    {
        std::lock_guard lock(FMutex);
        FJobs.push_back({at, bytes});
    }
    FChanged.notify_one();
}

std::vector<std::uint32_t> TRegionHasher::Hashes() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FJobs.empty() && FBusy == 0; });
    if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
    return std::move(FHashes);
}

}  // namespace norvane
