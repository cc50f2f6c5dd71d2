// The sector hashes on the library's MD5, the fastest of its hashes (see
// bench/journal_bench.cpp), split over threads for a whole region.
#include "norvane/app/journal_hash.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "norvane/hash/md5_hash.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

// The domains of the three uses of MD5, so that no value of one is a value of another.
constexpr unsigned char kKeyDomain = 0, kCheckDomain = 1, kSectorDomain = 2;

std::array<unsigned char, 16> Digest(THash_MD5& md5) {
    md5.Finish();
    std::array<unsigned char, 16> digest;
    std::memcpy(digest.data(), md5.DigestBytes(), digest.size());
    SecureZero(md5.DigestBytes(), 16);
    return digest;
}

void PutLittle64(unsigned char* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

TJournalKey::TJournalKey(const TJournalSalt& salt, std::span<const unsigned char> keyStreamStart) : FSalt(salt) {
    THash_MD5 md5;
    md5.Start();
    md5.Update(&kKeyDomain, 1);
    md5.Update(salt.data(), static_cast<std::int64_t>(salt.size()));
    md5.Update(keyStreamStart.data(), static_cast<std::int64_t>(keyStreamStart.size()));
    FKey = Digest(md5);
}

TJournalKey::~TJournalKey() {
    SecureZero(FKey.data(), FKey.size());
}

TJournalCheck TJournalKey::Check() const {
    THash_MD5 md5;
    md5.Start();
    md5.Update(&kCheckDomain, 1);
    md5.Update(FSalt.data(), static_cast<std::int64_t>(FSalt.size()));
    md5.Update(FKey.data(), static_cast<std::int64_t>(FKey.size()));
    const std::array<unsigned char, 16> digest = Digest(md5);
    TJournalCheck check;
    std::memcpy(check.data(), digest.data(), check.size());
    return check;
}

// One MD5 object for many sectors: a hash object is registered while it
// lives, which would cost more than the sector.
class TJournalKey::THasher {
public:
    explicit THasher(const TJournalKey& key) {
        // One block of prefix: the domain, the key, the salt, then the offset and the length.
        FPrefix[0] = kSectorDomain;
        std::memcpy(FPrefix + 1, key.FKey.data(), 16);
        std::memcpy(FPrefix + 17, key.FSalt.data(), 16);
    }
    ~THasher() { SecureZero(FPrefix, sizeof FPrefix); }
    std::uint32_t Hash(std::int64_t offset, std::span<const unsigned char> bytes) {
        PutLittle64(FPrefix + 33, static_cast<std::uint64_t>(offset));
        FPrefix[41] = static_cast<unsigned char>(bytes.size());
        FPrefix[42] = static_cast<unsigned char>(bytes.size() >> 8);
        FMd5.Start();
        FMd5.Update(FPrefix, sizeof FPrefix);
        FMd5.Update(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        const std::array<unsigned char, 16> digest = Digest(FMd5);
        return static_cast<std::uint32_t>(digest[0]) | (static_cast<std::uint32_t>(digest[1]) << 8) |
               (static_cast<std::uint32_t>(digest[2]) << 16) | (static_cast<std::uint32_t>(digest[3]) << 24);
    }

private:
    THash_MD5 FMd5;
    unsigned char FPrefix[1 + 16 + 16 + 8 + 2];
};

std::uint32_t TJournalKey::SectorHash(std::int64_t offset, std::span<const unsigned char> bytes) const {
    return THasher(*this).Hash(offset, bytes);
}

std::vector<std::uint32_t> TJournalKey::RegionHashes(std::int64_t offset, std::span<const unsigned char> bytes,
                                                     int threads) const {
    const auto sectors = static_cast<std::int64_t>((bytes.size() + kJournalSector - 1) / kJournalSector);
    std::vector<std::uint32_t> hashes(static_cast<std::size_t>(sectors));
    auto hashRange = [&](std::int64_t first, std::int64_t last) {
        THasher hasher(*this);
        for (std::int64_t i = first; i < last; ++i) {
            const std::int64_t at = i * kJournalSector;
            const std::int64_t length = std::min<std::int64_t>(kJournalSector, static_cast<std::int64_t>(bytes.size()) - at);
            hashes[static_cast<std::size_t>(i)] = hasher.Hash(offset + at, bytes.subspan(static_cast<std::size_t>(at),
                                                                                        static_cast<std::size_t>(length)));
        }
    };
    // Below a few hundred sectors a thread costs more than it saves.
    const std::int64_t parts = std::clamp<std::int64_t>(std::min<std::int64_t>(threads, sectors / 256), 1, 64);
    std::vector<std::thread> helpers;
    const std::int64_t step = (sectors + parts - 1) / parts;
    std::int64_t first = step;
    for (; first < sectors; first += step) {
        const std::int64_t last = std::min(sectors, first + step);
        try {
            helpers.emplace_back(hashRange, first, last);
        } catch (const std::system_error&) {
            hashRange(first, last);  // no thread to be had: this one does it
        }
    }
    hashRange(0, std::min(step, sectors));
    for (std::thread& helper : helpers)
        helper.join();
    return hashes;
}

int JournalHashThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores > 1 ? cores - 1 : 1, 1, 8));
}

}  // namespace norvane
