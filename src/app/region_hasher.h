// A region's sector hashes made as its bytes come in, a chunk at a time, on
// threads of their own: the hashing of each chunk overlaps the reading (and
// transforming) of the next, and a region's hashes are ready soon after its
// last chunk is read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "norvane/app/journal_hash.h"

namespace norvane {

class TRegionHasher {
public:
    // Up to `threads` threads (none when the system gives none: each chunk is then hashed as it is added).
    TRegionHasher(const TJournalKey& key, int threads);
    ~TRegionHasher();
    TRegionHasher(const TRegionHasher&) = delete;
    TRegionHasher& operator=(const TRegionHasher&) = delete;

    // A region of `length` bytes at `offset` of the file, whose chunks follow.
    void Begin(std::int64_t offset, std::int64_t length);
    // The bytes at `at` (from the region's start, a multiple of the sector
    // size): they stay as they are until Hashes returns.
    void Add(std::int64_t at, std::span<const unsigned char> bytes);
    // Waits for every chunk added: the region's hashes, as RegionHashes gives
    // them. Raises what a hash raised.
    std::vector<std::uint32_t> Hashes();

private:
    struct TJob {
        std::int64_t at;
        std::span<const unsigned char> bytes;
    };
    void Run(const TJob& job);

    const TJournalKey& FKey;
    std::int64_t FOffset = 0;
    std::vector<std::uint32_t> FHashes;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TJob> FJobs;
    int FBusy = 0;
    bool FStopping = false;
    std::exception_ptr FFailure;
    std::vector<std::thread> FThreads;
};

}  // namespace norvane
