// The journal's cost. The sector hash candidates on one 512-byte sector with
// its prefix: the library's SipHash-2-4 (the journal's), MD5 and RIPEMD-256,
// and for comparison two standard hashes this machine has (OpenSSL's SHA-256
// and BLAKE2s), which the library would have to take on as a dependency on
// both systems; a whole region's hashes on the threads the journal uses; and
// the journaled rewrite of a 64 MiB file against the file command without a
// journal, from a fresh session and from the kept key stream, and the bare
// pass beneath both.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "norvane/app/file_command.h"
#include "app/journal_format.h"
#include "app/journal_hash.h"
#include "app/journal_place.h"
#include "app/journaled_rewrite.h"
#include "norvane/app/session.h"
#include "norvane/app/startup.h"
#include "norvane/platform/file_stream.h"
#include "norvane/platform/secure_memory.h"
#include "norvane/hash/md5_hash.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/hash/siphash.h"

namespace {

using namespace norvane;

constexpr std::size_t kSectors = 1 << 14;  // 8 MiB of sectors per iteration
constexpr std::size_t kSector = 512;
const unsigned char kPrefix[43] = {2, 7, 7, 7};  // as a keyed prefix would be: domain, key, salt, offset, length

std::vector<unsigned char> Data() {
    std::vector<unsigned char> data(kSectors * kSector);
    std::mt19937 random(5);
    for (unsigned char& byte : data)
        byte = static_cast<unsigned char>(random());
    return data;
}

template <class Hash>
void SectorHash(benchmark::State& state, Hash hash) {
    const std::vector<unsigned char> data = Data();
    std::uint32_t sink = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kSectors; ++i)
            sink ^= hash(data.data() + i * kSector);
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

template <class T>
std::uint32_t LibraryHash(T& hash, const unsigned char* sector) {
    hash.Start();
    hash.Update(kPrefix, sizeof kPrefix);
    hash.Update(sector, kSector);
    hash.Finish();
    std::uint32_t value;
    std::memcpy(&value, hash.DigestBytes(), 4);
    return value;
}

// As the journal hashes a sector: under the key, its offset and length, then its bytes.
void LibrarySipHash(benchmark::State& state) {
    const std::array<unsigned char, kSipHashKeySize> key{7, 7, 7};
    const unsigned char prefix[16] = {0, 2, 0, 0, 0, 0, 0, 0, 0, 2};
    SectorHash(state, [&](const unsigned char* sector) {
        TSipHash sip(key);
        sip.Update(prefix, sizeof prefix);
        sip.Update(sector, kSector);
        return static_cast<std::uint32_t>(sip.Finish());
    });
}
BENCHMARK(LibrarySipHash)->Name("journal/hash/siphash/norvane");

void LibraryMd5(benchmark::State& state) {
    THash_MD5 md5;
    SectorHash(state, [&](const unsigned char* sector) { return LibraryHash(md5, sector); });
}
BENCHMARK(LibraryMd5)->Name("journal/hash/md5/norvane");

void LibraryRipeMd256(benchmark::State& state) {
    THash_RipeMD256 ripemd;
    SectorHash(state, [&](const unsigned char* sector) { return LibraryHash(ripemd, sector); });
}
BENCHMARK(LibraryRipeMd256)->Name("journal/hash/ripemd256/norvane");

void OpenSslSha256(benchmark::State& state) {
    SectorHash(state, [](const unsigned char* sector) {
        SHA256_CTX context;
        unsigned char digest[32];
        SHA256_Init(&context);
        SHA256_Update(&context, kPrefix, sizeof kPrefix);
        SHA256_Update(&context, sector, kSector);
        SHA256_Final(digest, &context);
        std::uint32_t value;
        std::memcpy(&value, digest, 4);
        return value;
    });
}
BENCHMARK(OpenSslSha256)->Name("journal/hash/sha256/openssl");

void OpenSslBlake2s(benchmark::State& state) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    SectorHash(state, [&](const unsigned char* sector) {
        unsigned char digest[32];
        unsigned length = 0;
        EVP_DigestInit_ex(context.get(), EVP_blake2s256(), nullptr);
        EVP_DigestUpdate(context.get(), kPrefix, sizeof kPrefix);
        EVP_DigestUpdate(context.get(), sector, kSector);
        EVP_DigestFinal_ex(context.get(), digest, &length);
        std::uint32_t value;
        std::memcpy(&value, digest, 4);
        return value;
    });
}
BENCHMARK(OpenSslBlake2s)->Name("journal/hash/blake2s/openssl");

// The journal's own call: a region's hashes on the threads it uses.
void RegionHashes(benchmark::State& state) {
    const std::vector<unsigned char> data = Data();
    const std::vector<unsigned char> start(kJournalKeySource, 1);
    const TJournalKey key(TJournalSalt{}, start);
    for (auto _ : state)
        benchmark::DoNotOptimize(key.RegionHashes(0, data, JournalHashThreads()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["threads"] = JournalHashThreads();
}
BENCHMARK(RegionHashes)->Name("journal/hash/region")->UseRealTime();

void RegisterOnce() {
    static const bool registered = (RegisterStartup(), true);
    (void)registered;
}

constexpr std::size_t kLarge = 64 << 20;

std::string MakeFile(const std::string& leaf) {
    const std::string path = (std::filesystem::temp_directory_path() / leaf).string();
    std::vector<char> data(kLarge);
    std::mt19937 random(7);
    for (char& byte : data)
        byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return path;
}

// One file command on 64 MiB: arg 0 the same command without a journal (the
// file command over the opened stream, which keeps none), 1 the file command
// as it runs, journaled; range(1) 0 from a fresh session, 1 from the kept stream.
void Journaled(benchmark::State& state) {
    RegisterOnce();
    const bool journaled = state.range(0) == 1, kept = state.range(1) == 1;
    const std::string name = MakeFile(std::string("norvane-bench-journal-") + (journaled ? "on" : "off"));
    std::unique_ptr<TSession> session;
    if (kept) {
        session = std::make_unique<TSession>("benchmark password");
        session->TransformInPlace(name, actEncipher);  // keeps the stream
    }
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            session = std::make_unique<TSession>("benchmark password");
            state.ResumeTiming();
        }
        if (journaled) {
            session->TransformInPlace(name, actEncipher);
        } else {
            TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
            TransformStreamInPlace(file, name, session->CommandOrder(), actEncipher, nullptr, session->KeyStream());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(Journaled)->Name("journal/64MiB")->ArgNames({"journal", "kept"})
    ->Args({0, 1})->Args({1, 1})->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Journaled)->Name("journal/64MiB")->ArgNames({"journal", "kept"})
    ->Args({0, 0})->Args({1, 0})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The journal's size against the regions its two areas hold in flight, for
// the file command's region size and a file name of 100 bytes.
void JournalSize(benchmark::State& state) {
    TJournalHeader header;
    header.fileSize = std::int64_t{1} << 40;
    header.regionSize = kJournalRegionSize;
    header.fileName = std::string(100, 'n');
    for (auto _ : state)
        benchmark::DoNotOptimize(JournalFileSize(header));
    state.counters["journal_bytes"] = static_cast<double>(JournalFileSize(header));
    state.counters["in_flight_bytes"] = static_cast<double>(kJournalAreas * header.regionSize);
}
BENCHMARK(JournalSize)->Name("journal/size")->Iterations(1);

// The rewrite with neither a journal nor the file command's record of what it
// wrote (a digest of every chunk, for a restore): read a chunk, apply the kept
// stream, write it, then one flush. What is left of a journaled pass's time
// beyond this is the journal's own.
void BarePass(benchmark::State& state) {
    RegisterOnce();
    const std::string name = MakeFile("norvane-bench-journal-bare");
    TSession session("benchmark password");
    session.TransformInPlace(name, actEncipher);  // keeps the stream
    SecureBytes chunk(static_cast<std::size_t>(kFileCommandChunk));
    for (auto _ : state) {
        TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        TKeyStreamReader keys(*session.KeyStream(), file.Size());
        for (std::int64_t at = 0; at < file.Size(); at += kFileCommandChunk) {
            const std::int64_t n = std::min<std::int64_t>(kFileCommandChunk, file.Size() - at);
            file.SetPosition(at);
            for (std::int64_t got = 0; got < n;)
                got += file.Read(chunk.data() + got, n - got);
            keys.XorAt(at, chunk.data(), n);
            file.SetPosition(at);
            file.Write(chunk.data(), n);
            file.StartWriteback(at, n);
        }
        file.Flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
    ::unlink(name.c_str());
}
BENCHMARK(BarePass)->Name("journal/bare-pass/64MiB")->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
