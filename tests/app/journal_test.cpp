// The journal of an in-place rewrite: its checksum against the published
// check value, its format read back and every damaged or stale part
// recognised, its size against the region in flight, the sector hashes'
// keying (offset, salt, password) and their non-linearity, where journals
// live, and the recovery's refusals: another file, a changed length, another
// password, and a sector that matches neither side, reported by its offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "support/journal_recording.h"
#include "app/journal_place.h"
#include "app/journal_recovery.h"
#include "app/journaled_rewrite.h"
#include "norvane/app/session.h"
#include "norvane/core/crc32.h"
#include "norvane/hash/md5_hash.h"
#include "norvane/hash/siphash.h"
#include "platform/cores.h"
#include "norvane/platform/file_system.h"
#include "norvane/platform/folder.h"
#include "platform/journal_files.h"
#include "platform/settings_folder.h"
#include "support/half_done.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/wait.h>
#endif

namespace norvane {
namespace {

std::span<const unsigned char> Bytes(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(JournalChecksum, GivesThePublishedCheckValueAndContinues) {
    // The check value of CRC-32 (as zip and Ethernet compute it) for "123456789".
    EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(Bytes("")), 0u);
    EXPECT_EQ(Crc32(Bytes("56789"), Crc32(Bytes("1234"))), Crc32(Bytes("123456789")));
}

TJournalHeader SampleHeader() {
    TJournalHeader header;
    header.action = TJournalAction::Decipher;
    header.identity = {0x0102030405060708u, 0x1112131415161718u};
    header.fileSize = 123456789;
    header.regionSize = 64 * kJournalSector;
    for (std::size_t i = 0; i < header.salt.size(); ++i)
        header.salt[i] = static_cast<unsigned char>(0xA0 + i);
    header.check = {1, 2, 3, 4, 5, 6, 7, 8};
    header.fileName = "/home/user/report.txt";
    return header;
}

TJournalState SampleState() {
    TJournalState state;
    state.sequence = 41;
    state.direction = TJournalDirection::TowardsOriginal;
    state.done = 1024;
    state.reach = 99 * 1024;
    state.inFlight[1] = 50 * 1024;
    return state;
}

TJournalArea SampleArea() {
    TJournalArea area{50 * 1024, 20 * kJournalSector + 7, 40, {}};
    for (std::uint32_t i = 0; i < 21; ++i)
        area.hashes.push_back(i * 0x9E3779B9u);
    return area;
}

TEST(JournalFormat, EveryPartReadsBackAsWritten) {
    const TJournalHeader header = SampleHeader();
    const auto headerBytes = EncodeJournalHeader(header);
    ASSERT_EQ(static_cast<std::int64_t>(headerBytes.size()), kJournalHeaderSize);
    const auto decoded = DecodeJournalHeader(headerBytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->action, header.action);
    EXPECT_EQ(decoded->identity, header.identity);
    EXPECT_EQ(decoded->fileSize, header.fileSize);
    EXPECT_EQ(decoded->regionSize, header.regionSize);
    EXPECT_EQ(decoded->salt, header.salt);
    EXPECT_EQ(decoded->check, header.check);
    EXPECT_EQ(decoded->fileName.size(), header.fileName.size());
    EXPECT_EQ(DecodeJournalState(EncodeJournalState(SampleState(), header.salt), header.salt), SampleState());
    EXPECT_EQ(DecodeJournalArea(EncodeJournalArea(SampleArea(), header.salt), header.salt, header.regionSize),
              SampleArea());
}

TEST(JournalFormat, NumbersAreLittleEndianAtTheirDocumentedOffsets) {
    // The same bytes on every system: a journal made on one is read on the other.
    const auto bytes = EncodeJournalHeader(SampleHeader());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "NVJOURNL");
    EXPECT_EQ(bytes[8], 1);   // version, low byte first
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[10], 0);  // 512 = 0x0200
    EXPECT_EQ(bytes[11], 2);
    EXPECT_EQ(bytes[16], 0x08);  // device, low byte first
    EXPECT_EQ(bytes[23], 0x01);
    EXPECT_EQ(bytes[24], 0x18);  // file index
    std::uint32_t crc = 0;
    for (int i = 3; i >= 0; --i)
        crc = (crc << 8) | bytes[92 + i];
    EXPECT_EQ(crc, Crc32(std::span(bytes).first(92)));
}

TEST(JournalFormat, AnyFlippedBitOrAnotherJournalsSaltIsRecognised) {
    const TJournalHeader header = SampleHeader();
    TJournalSalt otherSalt = header.salt;
    otherSalt[0] ^= 1;
    struct Part {
        const char* name;
        std::vector<unsigned char> bytes;
        std::function<bool(const std::vector<unsigned char>&, const TJournalSalt&)> reads;
    };
    const Part parts[] = {
        {"header", EncodeJournalHeader(header),
         [](const auto& b, const TJournalSalt&) { return DecodeJournalHeader(b).has_value(); }},
        {"state", EncodeJournalState(SampleState(), header.salt),
         [](const auto& b, const TJournalSalt& s) { return DecodeJournalState(b, s).has_value(); }},
        {"area", EncodeJournalArea(SampleArea(), header.salt),
         [&](const auto& b, const TJournalSalt& s) { return DecodeJournalArea(b, s, header.regionSize).has_value(); }},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        ASSERT_TRUE(part.reads(part.bytes, header.salt));
        int flips = 0, seen = 0;
        for (std::size_t i = 0; i < part.bytes.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<unsigned char> damaged = part.bytes;
                damaged[i] ^= static_cast<unsigned char>(1u << bit);
                ++flips;
                if (!part.reads(damaged, header.salt)) ++seen;
            }
        }
        EXPECT_EQ(seen, flips);
        // A part left from another journal (another salt) is not taken for this one's.
        if (std::string(part.name) != "header") {
            EXPECT_FALSE(part.reads(part.bytes, otherSalt));
        }
    }
}

// A journal file as the writer lays it out, with the given slots and areas.
std::string JournalFile(const TJournalHeader& header, const std::vector<std::pair<int, TJournalState>>& slots,
                        const std::vector<std::pair<int, TJournalArea>>& areas) {
    std::string file(static_cast<std::size_t>(JournalFileSize(header)), '\0');
    auto put = [&](std::int64_t at, const std::vector<unsigned char>& bytes) {
        std::memcpy(file.data() + at, bytes.data(), bytes.size());
    };
    put(0, EncodeJournalHeader(header));
    for (const auto& [slot, state] : slots)
        put(JournalSlotOffset(slot), EncodeJournalState(state, header.salt));
    for (const auto& [area, contents] : areas)
        put(JournalAreaOffset(header, area), EncodeJournalArea(contents, header.salt));
    put(JournalNameOffset(header), EncodeJournalName(header.fileName, header.salt));
    return file;
}

TJournalContents Read(const std::string& bytes) {
    test::TRecordingFile file(nullptr, 1, bytes);
    return ReadJournal(file);
}

TEST(JournalFormat, TheNewerWholeStateCountsAndATornOrStaleJournalIsToldApart) {
    using TStatus = TJournalContents::TStatus;
    const TJournalHeader header = SampleHeader();
    TJournalState older = SampleState(), newer = SampleState();
    newer.sequence = older.sequence + 1;
    newer.done = 2048;
    const std::vector<std::pair<int, TJournalArea>> area{{1, SampleArea()}};

    TJournalContents read = Read(JournalFile(header, {{0, newer}, {1, older}}, area));
    ASSERT_EQ(read.status, TStatus::Valid);
    EXPECT_EQ(read.state, newer);
    EXPECT_EQ(read.header.fileName, header.fileName);
    ASSERT_EQ(read.inFlight.size(), 1u);
    EXPECT_EQ(read.inFlight[0], SampleArea());

    // The newer slot torn: the older one holds.
    std::string torn = JournalFile(header, {{0, newer}, {1, older}}, area);
    torn[static_cast<std::size_t>(JournalSlotOffset(0) + 20)] ^= 0x40;
    EXPECT_EQ(Read(torn).state, older);

    struct Case {
        const char* label;
        std::string bytes;
        TStatus status;
    };
    std::string newerVersion = JournalFile(header, {{1, older}}, area);
    newerVersion[8] = 2;
    const auto crc = Crc32(std::span(reinterpret_cast<const unsigned char*>(newerVersion.data()), 92));
    for (int i = 0; i < 4; ++i)
        newerVersion[static_cast<std::size_t>(92 + i)] = static_cast<char>(crc >> (8 * i));
    TJournalState namesOtherRegion = older;
    namesOtherRegion.inFlight[1] = SampleArea().offset + kJournalSector;
    const Case cases[] = {
        {"empty: torn as it was made", "", TStatus::Unwritten},
        {"zeros: sized, header not yet written", std::string(400, '\0'), TStatus::Unwritten},
        {"another kind of file", "hello, world", TStatus::NotAJournal},
        {"no whole state slot", JournalFile(header, {}, {}), TStatus::NoState},
        {"a later version", newerVersion, TStatus::NewerVersion},
        {"a header cut short", JournalFile(header, {{1, older}}, area).substr(0, 50), TStatus::Damaged},
        {"a state naming an area that holds another region", JournalFile(header, {{1, namesOtherRegion}}, area),
         TStatus::Damaged},
        {"a state naming an area that is not whole", JournalFile(header, {{1, older}}, {}), TStatus::Damaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.bytes).status, c.status) << c.label;
}

TEST(JournalFormat, AJournalIsAtMostOnePercentOfTheRegionsInFlight) {
    TJournalHeader header = SampleHeader();
    header.regionSize = kJournalRegionSize;
    // Both areas in flight: two regions.
    const double inFlight = 2.0 * static_cast<double>(kJournalRegionSize);
    EXPECT_LE(static_cast<double>(JournalFileSize(header)), 0.01 * inFlight);
    // What one region adds: four bytes per sector and the area's own header.
    EXPECT_LE(static_cast<double>(JournalAreaCapacity(kJournalRegionSize)), 0.0079 * kJournalRegionSize);
}

TJournalKey KeyFor(const std::string& password, const TJournalSalt& salt) {
    TSession session(password);
    TKeyStreamReader keys(*session.KeyStream(), 0);
    return JournalKeyOf(salt, keys);
}

TEST(JournalHash, DependsOnTheOffsetTheSaltThePasswordAndEveryByte) {
    TJournalSalt salt{}, otherSalt{};
    otherSalt[5] = 1;
    const TJournalKey key = KeyFor("password one", salt);
    const std::string sector = test::PatternBytes(512, 40);
    const std::uint32_t hash = key.SectorHash(4096, Bytes(sector));
    EXPECT_EQ(key.SectorHash(4096, Bytes(sector)), hash);
    EXPECT_NE(key.SectorHash(4608, Bytes(sector)), hash);
    EXPECT_NE(KeyFor("password one", otherSalt).SectorHash(4096, Bytes(sector)), hash);
    EXPECT_NE(KeyFor("password two", salt).SectorHash(4096, Bytes(sector)), hash);
    EXPECT_NE(KeyFor("password two", salt).Check(), key.Check());
    EXPECT_EQ(KeyFor("password one", salt).Check(), key.Check());
    EXPECT_NE(KeyFor("password one", otherSalt).Check(), key.Check());
    int changed = 0;
    for (std::size_t i = 0; i < sector.size(); i += 37) {
        std::string other = sector;
        other[i] ^= 0x01;
        changed += key.SectorHash(4096, Bytes(other)) != hash;
    }
    EXPECT_EQ(changed, static_cast<int>((sector.size() + 36) / 37));
}

// The value as docs/journal.md defines it, built from the library's MD5 and
// SipHash-2-4 on their own: the key is the first 16 bytes of MD5 over a zero
// byte, the salt and the first 64 bytes of the key stream; the value is the
// low four bytes of SipHash-2-4 under it of the offset and the length (eight
// bytes each, little-endian) and the sector's bytes. A journal written by one
// build is read by every other only while both agree on this.
TEST(JournalHash, IsSipHashOfTheOffsetTheLengthAndTheBytesUnderTheDerivedKey) {
    TJournalSalt salt;
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<unsigned char>(0x30 + 7 * i);
    TSession session("as documented");
    std::array<unsigned char, kJournalKeySource> start{};
    TKeyStreamReader reader(*session.KeyStream(), kJournalKeySource);
    reader.XorAt(0, start.data(), kJournalKeySource);
    THash_MD5 md5;
    md5.Start();
    const unsigned char zero = 0;
    md5.Update(&zero, 1);
    md5.Update(salt.data(), static_cast<std::int64_t>(salt.size()));
    md5.Update(start.data(), kJournalKeySource);
    md5.Finish();
    std::array<unsigned char, kSipHashKeySize> sipKey;
    std::memcpy(sipKey.data(), md5.DigestBytes(), sipKey.size());

    const TJournalKey key = KeyFor("as documented", salt);
    const std::string sectors = test::PatternBytes(3 * 512, 43);
    struct Case {
        std::int64_t offset;
        std::size_t length;  // the file's last sector may be short
    };
    for (const Case c : {Case{0, 512}, Case{512, 512}, Case{(std::int64_t{5} << 32) + 1024, 512}, Case{1536, 1},
                         Case{2048, 7}, Case{2560, 8}, Case{3072, 100}, Case{3584, 511}}) {
        std::vector<unsigned char> message(16);
        for (int i = 0; i < 8; ++i) {
            message[static_cast<std::size_t>(i)] = static_cast<unsigned char>(static_cast<std::uint64_t>(c.offset) >> (8 * i));
            message[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(std::uint64_t{c.length} >> (8 * i));
        }
        const std::span<const unsigned char> bytes = Bytes(sectors).subspan(512, c.length);
        message.insert(message.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(key.SectorHash(c.offset, bytes), static_cast<std::uint32_t>(TSipHash::Of(sipKey, message)))
            << c.offset << " + " << c.length;
    }
}

TEST(JournalHash, IsNotLinearInTheBytes) {
    // A linear or affine checksum (a CRC, a sum) of XORed bytes gives
    // h(a) ^ h(b) ^ h(c) == h(a ^ b ^ c) for every a, b, c: it would let the
    // hashes of both sides of a sector combine into key-stream bits.
    const TJournalKey key = KeyFor("linear", TJournalSalt{});
    int linear = 0;
    for (std::uint32_t trial = 0; trial < 64; ++trial) {
        const std::string a = test::PatternBytes(512, 100 + trial), b = test::PatternBytes(512, 200 + trial),
                          c = test::PatternBytes(512, 300 + trial);
        std::string abc = a;
        for (std::size_t i = 0; i < abc.size(); ++i)
            abc[i] = static_cast<char>(a[i] ^ b[i] ^ c[i]);
        const std::uint32_t combined = key.SectorHash(0, Bytes(a)) ^ key.SectorHash(0, Bytes(b)) ^
                                       key.SectorHash(0, Bytes(c));
        linear += combined == key.SectorHash(0, Bytes(abc));
    }
    EXPECT_EQ(linear, 0);
}

TEST(JournalHash, ARegionGivesEachSectorsHashOnAnyNumberOfThreads) {
    const TJournalKey key = KeyFor("threads", TJournalSalt{});
    const std::string region = test::PatternBytes(2000 * 512 + 100, 41);
    const std::vector<std::uint32_t> one = key.RegionHashes(1 << 20, Bytes(region), 1);
    ASSERT_EQ(one.size(), 2001u);
    EXPECT_EQ(one[0], key.SectorHash(1 << 20, Bytes(region.substr(0, 512))));
    EXPECT_EQ(one[2000], key.SectorHash((1 << 20) + 2000 * 512, Bytes(region.substr(2000 * 512))));
    for (const int threads : {2, 3, 4, 7})
        EXPECT_EQ(key.RegionHashes(1 << 20, Bytes(region), threads), one) << threads << " threads";
}

#ifdef __linux__
// What a child held to the first `cores` processors of this process's set
// counts: the usable cores and the hash threads, as its exit status.
int CountInChild(int cores, bool hashThreads) {
    cpu_set_t mine, held;
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0) return -1;
    CPU_ZERO(&held);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &held);
            ++taken;
        }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::sched_setaffinity(0, sizeof held, &held) != 0) ::_exit(255);
        ::_exit(hashThreads ? JournalHashThreads() : UsableCores());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A process held to fewer processors than the machine has (taskset, a
// container) hashes on as many threads as it may run, not as the machine has.
TEST(JournalHash, ThreadsCountTheProcessorsTheProcessMayRunOn) {
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&mine));
    EXPECT_EQ(CountInChild(1, false), 1);
    EXPECT_EQ(CountInChild(1, true), 1);  // at least one, beside the rewrite's own
    if (CPU_COUNT(&mine) < 3) GTEST_SKIP() << "fewer than three processors to hold a child to";
    EXPECT_EQ(CountInChild(2, false), 2);
    EXPECT_EQ(CountInChild(3, true), 2);  // one fewer than its processors
}
#endif

TEST(JournalHash, TheJournalHoldsNoPlainTextKeyStreamOrCipherText) {
    TSession session("what it holds");
    const std::string plain = test::PatternBytes(5000, 42);
    std::string stream(plain.size(), '\0');
    TKeyStreamReader reader(*session.KeyStream(), static_cast<std::int64_t>(stream.size()));
    reader.XorAt(0, reinterpret_cast<unsigned char*>(stream.data()), static_cast<std::int64_t>(stream.size()));
    std::string cipher = plain;
    for (std::size_t i = 0; i < cipher.size(); ++i)
        cipher[i] = static_cast<char>(plain[i] ^ stream[i]);
    // A journal with a region in flight, as a crash leaves it.
    test::TDiskLog log;
    test::TRecordingFile file(&log, 0, plain);
    test::TRecordingStore store(&log);
    {
        TKeyStreamReader keys(*session.KeyStream(), 5000);
        const TJournalHeader header =
            NewJournalHeader(TJournalAction::Encipher, {1, 2}, 5000, 8 * kJournalSector, keys, "file");
        TJournalWriter writer(file, store, header, JournalKeyOf(header.salt, keys), 1);
        writer.BeginRegion(0, Bytes(cipher.substr(0, 8 * kJournalSector)));
    }
    const std::string journal = *store.Bytes();
    for (const std::string* secret : {&plain, static_cast<const std::string*>(&stream), static_cast<const std::string*>(&cipher)})
        for (std::size_t at = 0; at + 8 <= secret->size(); at += 8)
            ASSERT_EQ(journal.find(secret->substr(at, 8)), std::string::npos) << "8 bytes from offset " << at;
}

TEST(JournalPlace, BesideTheFileHiddenElseInTheStateFolderNamedByIdentity) {
    const TFileIdentity identity{0x2a, 0x1234};
    const std::string folder = test::TempDir().Path("");
    const TJournalPlaces places = JournalPlacesFor(folder + "report.txt", identity, folder + "state");
    EXPECT_EQ(places.beside, folder + ".norvane-journal-000000000000002a-0000000000001234");
    EXPECT_EQ(places.inStateFolder,
              JoinedName(folder + "state", "000000000000002a-0000000000001234.journal"));
    // The identity names it: the same file under another name finds the same journal.
    EXPECT_EQ(JournalPlacesFor(folder + "renamed.txt", identity, "").beside, places.beside);
    EXPECT_NE(JournalPlacesFor(folder + "report.txt", {0x2a, 0x1235}, "").beside, places.beside);
    EXPECT_EQ(JournalPlacesFor("report.txt", identity, "").beside, JournalLeafBeside(identity));
    EXPECT_EQ(JournalPlacesFor("report.txt", identity, "").inStateFolder, "");
    EXPECT_EQ(NewJournalPlace(places, true), places.beside);
    EXPECT_EQ(NewJournalPlace(places, false), places.inStateFolder);
}

#ifndef _WIN32
// Sets an environment variable for the test's time, then puts it back.
class TEnvironment {
public:
    TEnvironment(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~TEnvironment() {
        if (FOld) ::setenv(FName, FOld->c_str(), 1);
        else ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

TEST(JournalPlace, TheStateFolderIsTheOneTheBaseDirectoriesName) {
    {
        const TEnvironment state("XDG_STATE_HOME", "/somewhere/state");
        EXPECT_EQ(JournalStateFolder(), "/somewhere/state/norvane");
    }
    const TEnvironment home("HOME", "/home/someone/");
    for (const char* unusable : {static_cast<const char*>(nullptr), "relative/state", ""}) {
        const TEnvironment state("XDG_STATE_HOME", unusable);
        EXPECT_EQ(JournalStateFolder(), "/home/someone/.local/state/norvane") << (unusable ? unusable : "unset");
    }
}

TEST(JournalPlace, AJournalFileIsTheOwnersAloneAndIsFoundAndRemoved) {
    test::TempDir folder;
    const std::string name = folder.Path("data.bin");
    test::WriteFile(name, "contents");
    const TFileIdentity identity = *IdentityOfFile(name);
    EXPECT_FALSE(FindJournal(name, identity));
    const std::string place = ChooseJournalPlace(name, identity);
    EXPECT_EQ(place, JournalPlacesOf(name, identity).beside);
    const mode_t mask = ::umask(0);  // whatever the umask would let through
    TFileJournalStore store(place);
    store.Create().Write("x", 1);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(place.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THROW(TFileJournalStore(place).Create(), EFCreateError);  // one journal per file
    EXPECT_EQ(FindJournal(name, identity), place);
    store.Remove();
    EXPECT_FALSE(FindJournal(name, identity));
}

TEST(JournalPlace, AFolderThatTakesNoFilesSendsTheJournalToTheStateFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    test::TempDir folder;
    const std::string locked = folder.Path("locked");
    ASSERT_TRUE(MakeFolders(locked));
    const std::string name = locked + "/data.bin";
    test::WriteFile(name, "contents");
    ::chmod(locked.c_str(), 0555);
    const TEnvironment state("XDG_STATE_HOME", folder.Path("state").c_str());
    const TFileIdentity identity = *IdentityOfFile(name);
    const std::string place = ChooseJournalPlace(name, identity);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(place, JournalPlacesOf(name, identity).inStateFolder);
    TFileJournalStore(place).Create();
    EXPECT_EQ(FindJournal(name, identity), place);
}
#endif

// A file copied or moved with its folder has a new identity, while its
// journal beside it is named by the one it had where the journal was made:
// the lookup then takes the journals beside it whose header holds its leaf
// name (letters of either case: Windows takes a name in any case) and its
// length, after one under its own identity; of two such, none is taken.
TEST(JournalPlace, AJournalMovedWithItsFileIsFoundByTheNameAndLengthItHolds) {
    test::TempDir folder;
    const std::string name = folder.Path("Report.txt");
    const std::string content = test::PatternBytes(3 * 4096, 5);
    const auto size = static_cast<std::int64_t>(content.size());
    // Made for the file where it had the identity `elsewhere`.
    const auto madeWhereItWas = [&](const TFileIdentity& elsewhere) {
        const std::string journal = FolderOf(name) + JournalLeafBeside(elsewhere);
        EXPECT_TRUE(test::MakeHalfDone(name, content, TJournalAction::Encipher, "pw", 4096, 4096,
                                       [&](const TFileIdentity&) { return journal; }));
        return journal;
    };
    const TFileIdentity here{0x52, 1};  // the file's identity where it is now: nothing is named by it
    EXPECT_FALSE(FindJournalOfFile(name, here, size));
    const std::string first = madeWhereItWas({0x51, 1});
    struct Case {
        const char* label;
        std::string name;
        std::int64_t size;
        bool found;
    };
    const Case cases[] = {
        {"its name", name, size, true},
        {"its name in other letters", folder.Path("rEPORT.TXT"), size, true},
        {"another length", name, size + 1, false},
        {"another name", folder.Path("Report.txt.old"), size, false},
    };
    for (const Case& c : cases) {
        const std::optional<TJournalOfFile> found = FindJournalOfFile(c.name, here, c.size);
        EXPECT_EQ(found.has_value(), c.found) << c.label;
        if (!found || !c.found) continue;
        EXPECT_TRUE(found->moved) << c.label;
        EXPECT_EQ(found->journal, first) << c.label;
    }
    // One under its own identity comes first.
    const TFileIdentity own = *IdentityOfFile(name);
    const std::string ownJournal = JournalPlacesOf(name, own).beside;
    TFileJournalStore(ownJournal).Create();
    const std::optional<TJournalOfFile> byIdentity = FindJournalOfFile(name, own, size);
    ASSERT_TRUE(byIdentity);
    EXPECT_FALSE(byIdentity->moved);
    EXPECT_EQ(byIdentity->journal, ownJournal);
    // Two that came with it: both named, neither taken.
    const std::string second = madeWhereItWas({0x51, 2});
    const std::optional<TJournalOfFile> two = FindJournalOfFile(name, here, size);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->journal, "");
    EXPECT_EQ(two->others, (std::vector<std::string>{first, second}));
}

// A journal left by a crash part-way through the second region of a file.
struct TCrashed {
    std::string original, result;
    test::TDiskState disk;
    std::int64_t secondRegion = 0;  // where the region whose data was just written starts
};

TCrashed CrashPartWay(TSession& session, std::int64_t size) {
    TCrashed crashed;
    crashed.original = test::PatternBytes(static_cast<std::size_t>(size), 43);
    test::TDiskLog log;
    test::TRecordingFile file(&log, 0, crashed.original);
    test::TRecordingStore store(&log);
    JournaledTransform(file, store, *session.KeyStream(), TJournalAction::Encipher, {7, 9}, "file", 4 * kJournalSector,
                       1);
    crashed.result = file.Bytes();
    const auto events = log.Events();
    // Just after the second region's data was written, nothing of it flushed.
    std::size_t writes = 0, step = 0;
    while (step < events.size() &&
           !(events[step].file == 0 && events[step].kind == test::TDiskEvent::TKind::Write && ++writes == 2))
        ++step;
    crashed.disk = test::DiskAfter({crashed.original, std::nullopt}, events, step + 1, {});
    crashed.secondRegion = events[step].offset;
    return crashed;
}

TEST(JournalRecovery, RefusesAnotherFileAChangedLengthAndAnotherPasswordTouchingNothing) {
    TSession session("the password");
    const TCrashed crashed = CrashPartWay(session, 6000);
    ASSERT_TRUE(crashed.disk.journal);
    TSession other("another password");
    struct Case {
        const char* label;
        TFileIdentity identity;
        std::string file;
        TFileKeyStream* keys;
        const char* says;
        bool moved = false;  // came with a file of its name and length from elsewhere
    };
    // A file of the same length whose bytes are neither side of the journal's regions.
    const std::string otherBytes = test::PatternBytes(crashed.disk.file.size(), 99);
    const Case cases[] = {
        {"another file", {7, 10}, crashed.disk.file, session.KeyStream(), "belongs to another file"},
        {"a changed length", {7, 9}, crashed.disk.file + "x", session.KeyStream(), "changed since"},
        {"another password", {7, 9}, crashed.disk.file, other.KeyStream(), "not the password"},
        {"moved, a changed length", {1, 2}, crashed.disk.file + "x", session.KeyStream(), "changed since", true},
        {"moved, another password", {1, 2}, crashed.disk.file, other.KeyStream(), "not the password", true},
        {"moved, another file's bytes", {1, 2}, otherBytes, session.KeyStream(),
         "neither as they were nor as they were to become: it is another file's, and nothing was changed", true},
    };
    for (const Case& c : cases) {
        for (const TRecoveryGoal goal : {TRecoveryGoal::Finish, TRecoveryGoal::Undo}) {
            test::TRecordingFile file(nullptr, 0, c.file);
            test::TRecordingStore store(nullptr, crashed.disk.journal);
            try {
                RecoverFromJournal(file, c.identity, "file", store, *c.keys, goal, 1, c.moved);
                ADD_FAILURE() << c.label << ": recovered";
            } catch (const EJournalError& e) {
                EXPECT_NE(e.Message().find(c.says), std::string::npos) << c.label << ": " << e.Message();
            }
            EXPECT_TRUE(file.Bytes() == c.file) << c.label;
            EXPECT_TRUE(store.Bytes() == crashed.disk.journal) << c.label;
        }
    }
}

TEST(JournalRecovery, ASectorThatMatchesNeitherSideIsReportedByItsOffsetAndKept) {
    TSession session("torn");
    const TCrashed crashed = CrashPartWay(session, 6000);
    ASSERT_TRUE(crashed.disk.journal);
    // The second region's first sector, torn inside by the device.
    std::string disk = crashed.disk.file;
    const std::int64_t torn = crashed.secondRegion;
    ASSERT_GT(torn, 0);
    for (std::int64_t i = torn + 100; i < torn + 300; ++i)
        disk[static_cast<std::size_t>(i)] = crashed.original[static_cast<std::size_t>(i)];
    for (const TRecoveryGoal goal : {TRecoveryGoal::Finish, TRecoveryGoal::Undo}) {
        test::TRecordingFile file(nullptr, 0, disk);
        test::TRecordingStore store(nullptr, crashed.disk.journal);
        const TRecoveryResult result = RecoverFromJournal(file, {7, 9}, "file", store, *session.KeyStream(), goal, 1);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.tornSectors, std::vector<std::int64_t>{torn});
        EXPECT_TRUE(store.Bytes().has_value()) << "the journal is kept for the sector";
        // The sector is left as it is: never guessed.
        EXPECT_EQ(file.Bytes().substr(static_cast<std::size_t>(torn), 512), disk.substr(static_cast<std::size_t>(torn), 512));
    }
}

TEST(JournalRecovery, AJournaledRewriteOfARealFileLeavesTheResultAndNoJournal) {
    TSession session("real file");
    test::TempDir folder;
    const std::string name = folder.Path("data.bin");
    const std::string original = test::PatternBytes(3 * 4096 + 5, 44);
    test::WriteFile(name, original);
    const TFileIdentity identity = *IdentityOfFile(name);
    const std::string place = ChooseJournalPlace(name, identity);
    {
        TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        TFileJournalStore store(place);
        JournaledTransform(file, store, *session.KeyStream(), TJournalAction::Encipher, identity, name, 4096);
    }
    EXPECT_FALSE(FindJournal(name, identity));
    TMemoryStream expected;
    expected.Write(original.data(), static_cast<std::int64_t>(original.size()));
    TransformStreamInPlace(expected, "memory", session.CommandOrder(), actEncipher, nullptr, session.KeyStream());
    EXPECT_TRUE(test::ReadFile(name) == std::string(reinterpret_cast<const char*>(expected.Memory()), original.size()));
    // Again, with buffers kept from an earlier, smaller command: they grow, and it comes back.
    TRegionBuffers kept;
    kept.bytes[0].resize(10);
    {
        TFileStream file(name, TFileOpenMode::ReadWriteExclusive);
        TFileJournalStore store(place);
        JournaledTransform(file, store, *session.KeyStream(), TJournalAction::Decipher, identity, name, 4096,
                           JournalHashThreads(), &kept);
    }
    EXPECT_TRUE(test::ReadFile(name) == original);
    EXPECT_FALSE(FindJournal(name, identity));
}

}  // namespace
}  // namespace norvane
