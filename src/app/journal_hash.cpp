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

std::uint32_t TJournalKey::SectorHash(std::int64_t offset, std::span<const unsigned char> bytes) const {
    // One block of prefix: the domain, the key, the salt, the offset, the length.
    unsigned char prefix[1 + 16 + 16 + 8 + 2];
    prefix[0] = kSectorDomain;
    std::memcpy(prefix + 1, FKey.data(), 16);
    std::memcpy(prefix + 17, FSalt.data(), 16);
    PutLittle64(prefix + 33, static_cast<std::uint64_t>(offset));
    prefix[41] = static_cast<unsigned char>(bytes.size());
    prefix[42] = static_cast<unsigned char>(bytes.size() >> 8);
    THash_MD5 md5;
    md5.Start();
    md5.Update(prefix, sizeof prefix);
    md5.Update(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    const std::array<unsigned char, 16> digest = Digest(md5);
    SecureZero(prefix, sizeof prefix);
    return static_cast<std::uint32_t>(digest[0]) | (static_cast<std::uint32_t>(digest[1]) << 8) |
           (static_cast<std::uint32_t>(digest[2]) << 16) | (static_cast<std::uint32_t>(digest[3]) << 24);
}

std::vector<std::uint32_t> TJournalKey::RegionHashes(std::int64_t offset, std::span<const unsigned char> bytes,
                                                     int threads) const {
    const auto sectors = static_cast<std::int64_t>((bytes.size() + kJournalSector - 1) / kJournalSector);
    std::vector<std::uint32_t> hashes(static_cast<std::size_t>(sectors));
    auto hashRange = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i < last; ++i) {
            const std::int64_t at = i * kJournalSector;
            const std::int64_t length = std::min<std::int64_t>(kJournalSector, static_cast<std::int64_t>(bytes.size()) - at);
            hashes[static_cast<std::size_t>(i)] = SectorHash(offset + at, bytes.subspan(static_cast<std::size_t>(at),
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
    return static_cast<int>(std::clamp<unsigned>(cores > 1 ? cores - 1 : 1, 1, 4));
}

}  // namespace norvane
