// The key and the password check on the library's MD5; the sector hashes on
// SipHash-2-4, several times as fast on a 512-byte sector (see
// bench/journal_bench.cpp), split over threads for a whole region.
#include "app/journal_hash.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "norvane/hash/md5_hash.h"
#include "norvane/hash/siphash.h"
#include "platform/cores.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {
namespace {

// The domains of the two uses of MD5, so that no value of one is a value of the other.
constexpr unsigned char kKeyDomain = 0, kCheckDomain = 1;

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

// The sector hash: SipHash-2-4 under the derived key of one 16-byte word pair
// of prefix, the sector's offset and its length (little-endian, 8 bytes each),
// then its bytes; the value's low four bytes.
class TJournalKey::THasher {
public:
    explicit THasher(const TJournalKey& key) : FKey(key.FKey) {}
    ~THasher() { SecureZero(FKey.data(), FKey.size()); }
    std::uint32_t Hash(std::int64_t offset, std::span<const unsigned char> bytes) const {
        unsigned char prefix[16];
        PutLittle64(prefix, static_cast<std::uint64_t>(offset));
        PutLittle64(prefix + 8, static_cast<std::uint64_t>(bytes.size()));
        TSipHash sip(FKey);
        sip.Update(prefix, sizeof prefix);
        sip.Update(bytes.data(), bytes.size());
        return static_cast<std::uint32_t>(sip.Finish());
    }

private:
    std::array<unsigned char, 16> FKey;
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
    const int cores = UsableCores();
    return std::clamp(cores - 1, 1, 8);
}

}  // namespace norvane
