// The journaled pass: read a region, hash its cipher-text side, journal it,
// transform and write it, and let its flush run while the next one is read.
#include "app/journaled_rewrite.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "norvane/app/file_command.h"
#include "norvane/core/quoted_name.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/secure_memory.h"

namespace norvane {

TKeyStreamReader::TKeyStreamReader(TFileKeyStream& stream, std::int64_t end)
    : FStream(stream), FEnd(std::max(end, kJournalKeySource)) {}

void TKeyStreamReader::XorAt(std::int64_t offset, unsigned char* data, std::int64_t count) {
    if (FPosition < 0 || offset < FPosition) {
        FStream.Restart(FEnd);
        FPosition = 0;
    }
    if (offset > FPosition) {
        SecureBytes skip(static_cast<std::size_t>(std::min<std::int64_t>(offset - FPosition, kFileCommandChunk)));
        while (FPosition < offset) {
            const std::int64_t n = std::min<std::int64_t>(offset - FPosition, static_cast<std::int64_t>(skip.size()));
            FStream.XorInto(skip.data(), n);
            FPosition += n;
        }
    }
    FStream.XorInto(data, count);
    FPosition += count;
}

bool SourceIsCipherText(TJournalAction action, TJournalDirection direction) {
    const bool originalIsCipher = action == TJournalAction::Decipher;
    return direction == TJournalDirection::TowardsResult ? originalIsCipher : !originalIsCipher;
}

std::int64_t JournalRegionSizeFor(std::int64_t fileSize, std::int64_t regionSize) {
    const std::int64_t sectors = std::max<std::int64_t>(1, (fileSize + kJournalSector - 1) / kJournalSector);
    return std::min(regionSize, sectors * kJournalSector);
}

namespace {
constinit std::atomic<std::int64_t> gFileCommandRegionSize{kJournalRegionSize};
}  // namespace

std::int64_t FileCommandRegionSize() {
    return gFileCommandRegionSize.load(std::memory_order_relaxed);
}

void SetFileCommandRegionSize(std::int64_t bytes) {
    if (bytes < kFileCommandChunk || bytes > kJournalRegionSize || bytes % kJournalSector != 0)
        throw Exception("A journal's region is a multiple of its sector, from one chunk to the default size");
    gFileCommandRegionSize.store(bytes, std::memory_order_relaxed);
}

TJournalKey JournalKeyOf(const TJournalSalt& salt, TKeyStreamReader& keys) {
    SecureBytes start(kJournalKeySource);
    keys.XorAt(0, start.data(), kJournalKeySource);
    return TJournalKey(salt, start);
}

TJournalHeader NewJournalHeader(TJournalAction action, const TFileIdentity& identity, std::int64_t fileSize,
                                std::int64_t regionSize, TKeyStreamReader& keys, const std::string& fileName) {
    TJournalHeader header;
    header.action = action;
    header.identity = identity;
    header.fileSize = fileSize;
    header.regionSize = regionSize;
    header.fileName = fileName;
    std::random_device random;
    for (std::size_t i = 0; i < header.salt.size(); i += 4) {
        const unsigned value = random();
        for (std::size_t j = 0; j < 4; ++j)
            header.salt[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    header.check = JournalKeyOf(header.salt, keys).Check();
    return header;
}

namespace {

void ReadFully(TStream& file, std::int64_t offset, unsigned char* data, std::int64_t count) {
    file.SetPosition(offset);
    std::int64_t got = 0;
    while (got < count) {
        const std::int64_t n = file.Read(data + got, count - got);
        if (n <= 0) throw EReadError("Cannot read file: it is shorter than its journal says");
        got += n;
    }
}

void WriteFully(TStream& file, std::int64_t offset, const unsigned char* data, std::int64_t count) {
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(count - done, kFileCommandChunk);
        file.SetPosition(offset + done);
        if (file.Write(data + done, n) != n) throw EWriteError("Cannot write file: not every byte was written");
        file.StartWriteback(offset + done, n);
        done += n;
    }
}

}  // namespace

namespace {

// A region read (and transformed, when its hashes are of the new bytes) whose
// hashes are being made on a thread of their own.
struct TPrepared {
    std::int64_t offset = 0, length = 0;
    unsigned char* bytes = nullptr;
    std::vector<std::uint32_t> hashes;
    std::exception_ptr failure;
    std::thread hashing;
    ~TPrepared() {
        if (hashing.joinable()) hashing.join();
    }
};

}  // namespace

std::int64_t RewriteRegions(TStream& file, TKeyStreamReader& keys, TJournalWriter& writer, std::int64_t end,
                            TRegionBuffers* kept) {
    const bool sourceIsCipher = SourceIsCipherText(writer.Header().action, writer.State().direction);
    const std::int64_t regionSize = writer.Header().regionSize;
    std::int64_t offset = writer.NextOffset();
    if (offset >= end) return 0;
    const auto room = static_cast<std::size_t>(std::min(regionSize, end - offset));
    TRegionBuffers own;
    SecureBytes* buffers = (kept ? kept : &own)->bytes;
    for (int i = 0; i < 2; ++i)
        if (buffers[i].size() < room) buffers[i] = SecureBytes(room);

    // Read, and hash on a thread of its own: the cipher-text side, which is
    // what is there or what is about to be written.
    // The first regions are short, so that the first write waits for little
    // hashing; each one after is twice as long, up to the region size.
    std::int64_t ramp = std::max<std::int64_t>(kJournalSector, regionSize / 4 / kJournalSector * kJournalSector);
    auto prepare = [&](TPrepared& region, SecureBytes& buffer) {
        region.offset = offset;
        region.length = std::min({regionSize, end - offset, ramp});
        ramp = std::min(regionSize, 2 * ramp);
        region.bytes = buffer.data();
        region.failure = nullptr;
        offset += region.length;
        // A chunk at a time, transformed while it is in the cache.
        for (std::int64_t at = 0; at < region.length; at += kFileCommandChunk) {
            const std::int64_t n = std::min(kFileCommandChunk, region.length - at);
            ReadFully(file, region.offset + at, region.bytes + at, n);
            if (!sourceIsCipher) keys.XorAt(region.offset + at, region.bytes + at, n);
        }
        auto hash = [&region, &writer] {
            try {
                region.hashes = writer.Key().RegionHashes(
                    region.offset, {region.bytes, static_cast<std::size_t>(region.length)}, writer.HashThreads());
            } catch (...) {
                region.failure = std::current_exception();
            }
        };
        try {
            region.hashing = std::thread(hash);
        } catch (const std::system_error&) {
            hash();  // no thread to be had: hashed here
        }
    };
    // Journaled, then written; its flush starts.
    auto commit = [&](TPrepared& region) {
        if (region.hashing.joinable()) region.hashing.join();
        if (region.failure) std::rethrow_exception(region.failure);
        if (sourceIsCipher) keys.XorAt(region.offset, region.bytes, region.length);
        writer.BeginRegion(region.offset, region.length, std::move(region.hashes));
        WriteFully(file, region.offset, region.bytes, region.length);
        writer.RegionWritten(region.offset);
    };

    // Each region's hashes are made while the one before it is written and the one after it read.
    TPrepared regions[2];
    const std::int64_t first = offset;
    int current = 0;
    prepare(regions[0], buffers[0]);
    while (offset < end) {
        prepare(regions[1 - current], buffers[1 - current]);
        commit(regions[current]);
        current = 1 - current;
    }
    commit(regions[current]);
    return end - first;
}

void JournaledTransform(TStream& file, TJournalStore& store, TFileKeyStream& keyStream, TJournalAction action,
                        const TFileIdentity& identity, const std::string& fileName, std::int64_t regionSize,
                        int hashThreads, TRegionBuffers* buffers) {
    const std::int64_t size = file.Size();
    TKeyStreamReader keys(keyStream, size);
    const TJournalHeader header =
        NewJournalHeader(action, identity, size, JournalRegionSizeFor(size, regionSize), keys, fileName);
    TJournalWriter writer(file, store, header, JournalKeyOf(header.salt, keys), hashThreads);
    RewriteRegions(file, keys, writer, size, buffers);
    writer.Finish();
}

}  // namespace norvane
