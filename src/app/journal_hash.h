// The journal's sector hashes: short keyed hashes of the cipher-text side of
// each 512-byte sector in flight, which tell after a crash whether a sector
// holds its old or its new bytes, and the password check. The key is a hash
// of the journal's salt and the first bytes of the key stream, so nothing the
// journal holds, with or without what is on the disk, gives key-stream bytes:
// each value is SipHash-2-4 under the key of the sector's offset, length and
// bytes, cut to four bytes, and a guess of a password is all it can test.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/journal_format.h"

namespace norvane {

// How many bytes of the key stream, from offset 0, the key is made from.
inline constexpr std::int64_t kJournalKeySource = 64;

class TJournalKey {
public:
    // `keyStreamStart`: the first kJournalKeySource bytes of the file's key stream.
    TJournalKey(const TJournalSalt& salt, std::span<const unsigned char> keyStreamStart);
    ~TJournalKey();
    TJournalKey(const TJournalKey&) = default;
    TJournalKey& operator=(const TJournalKey&) = default;

    // What the header keeps to tell the password.
    TJournalCheck Check() const;
    // The hash of one sector's bytes (at most a sector; the file's last one may be shorter).
    std::uint32_t SectorHash(std::int64_t offset, std::span<const unsigned char> bytes) const;
    // The hashes of every sector of a region, split between up to `threads`
    // threads (fewer when the system gives none).
    std::vector<std::uint32_t> RegionHashes(std::int64_t offset, std::span<const unsigned char> bytes,
                                            int threads = 1) const;

private:
    class THasher;
    TJournalSalt FSalt;
    std::array<unsigned char, 16> FKey;
};

// The threads that hashing a region may use: one fewer than the cores the
// process may run on (its affinity, not the machine's count; the rewrite's
// own goes on meanwhile), at least one, at most eight.
int JournalHashThreads();

}  // namespace norvane
