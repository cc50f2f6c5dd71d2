// The session's kept key stream: a file command that is cancelled or fails
// part-way is restored byte for byte from the kept stream, also past the
// budget (from the registers kept at its end), whether the stream was kept by
// an earlier command or by the failing one itself; budget 0 keeps nothing and
// gives the same bytes. The default budget fits the memory that the system
// lets the process use. An in-place rewrite started for a batch ends as the
// whole command would.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/journal_place.h"
#include "app/key_stream_budget.h"
#include "norvane/app/session.h"
#include "platform/memory_limit.h"
#include "support/failure.h"
#include "support/test_support.h"

namespace norvane {
namespace {

constexpr std::int64_t kChunk = kFileCommandChunk;

// A memory stream whose n-th write stops half-way with a failure, or whose
// flush fails, as a disk that fills up or reports an error.
class TFaultyStream : public TMemoryStream {
public:
    int failingWrite = 0;  // counted from 1; 0: none
    bool failingFlush = false;
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (++writes != failingWrite) return TMemoryStream::Write(buffer, count);
        TMemoryStream::Write(buffer, count / 2);
        throw EWriteError("Cannot write file faulty: No space left on device");
    }
    void Flush() override {
        if (failingFlush && ++flushes == 1) throw EWriteError("Cannot write file faulty: Input/output error");
    }
    std::string Bytes() {
        return std::string(reinterpret_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    }
    int writes = 0;
    int flushes = 0;
};

// Cancels after a number of chunks.
struct TCancelAfter : TFileCommandObserver {
    int chunks;
    explicit TCancelAfter(int n) : chunks(n) {}
    bool Progress(std::int64_t, std::int64_t) override { return --chunks > 0; }
};

std::string EncryptedIn(TSession& session, const std::string& content) {
    TMemoryStream stream;
    stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
    TransformStreamInPlace(stream, "memory", session.CommandOrder(), actEncipher, nullptr, session.KeyStream());
    return std::string(reinterpret_cast<const char*>(stream.Memory()), content.size());
}

TEST(KeptKeyStream, RestoresByteForByteWithinAndPastTheBudget) {
    // Three chunks and a part: four writes, the second past the partial budget.
    const std::string content = test::PatternBytes(3 * kChunk + 1000, 31);
    struct Fault {
        const char* label;
        int failingWrite;
        bool failingFlush;
        int cancelAfter;
    };
    const Fault faults[] = {
        {"the first write fails half-way", 1, false, 0}, {"the third write fails half-way", 3, false, 0},
        {"the last write fails half-way", 4, false, 0},  {"the flush fails", 0, true, 0},
        {"cancelled after two chunks", 0, false, 2},     {"cancelled after the last chunk", 0, false, 4},
    };
    const std::int64_t budgets[] = {0, kChunk + kChunk / 2, 2 * static_cast<std::int64_t>(content.size())};
    for (const std::int64_t budget : budgets) {
        for (const bool warm : {false, true}) {
            for (const Fault& fault : faults) {
                SCOPED_TRACE(std::string(fault.label) + ", budget " + std::to_string(budget) +
                             (warm ? ", kept by an earlier command" : ", kept by this command"));
                TSession session("kept");
                session.KeepKeyStream(budget);
                if (warm) EncryptedIn(session, content);
                TFaultyStream stream;
                stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
                stream.writes = 0;
                stream.failingWrite = fault.failingWrite;
                stream.failingFlush = fault.failingFlush;
                TCancelAfter cancel(fault.cancelAfter);
                try {
                    const TFileCommandResult result =
                        TransformStreamInPlace(stream, "faulty", session.CommandOrder(), actEncipher,
                                               fault.cancelAfter ? &cancel : nullptr, session.KeyStream());
                    EXPECT_EQ(result, TFileCommandResult::Cancelled);
                    EXPECT_GT(fault.cancelAfter, 0);
                } catch (const EFileCommandError& e) {
                    EXPECT_NE(e.Message().find("The file was left unchanged."), std::string::npos) << e.Message();
                }
                EXPECT_TRUE(stream.Bytes() == content);
                // What the session keeps: the budget, or as far as a command reached.
                EXPECT_LE(session.KeyStream()->Kept(), budget);
                if (warm) {
                    EXPECT_EQ(session.KeyStream()->Kept(), std::min<std::int64_t>(budget, content.size()));
                }
            }
        }
    }
}

// Files shorter than, as long as, and longer than the budget, in one session:
// the same bytes as a session that keeps nothing, which keeps nothing.
TEST(KeptKeyStream, EveryBudgetGivesTheSameBytesAndZeroKeepsNothing) {
    const std::int64_t budget = 3 * kChunk + 7;
    TSession none("same bytes");
    none.KeepKeyStream(0);
    TSession keeping("same bytes");
    keeping.KeepKeyStream(budget);
    for (const std::int64_t length : {std::int64_t{100}, budget, budget + 1, 2 * budget + 5, std::int64_t{10}}) {
        const std::string content = test::PatternBytes(static_cast<std::size_t>(length), 32);
        EXPECT_TRUE(EncryptedIn(keeping, content) == EncryptedIn(none, content)) << length;
    }
    EXPECT_EQ(keeping.KeyStream()->Kept(), budget);
    EXPECT_EQ(none.KeyStream()->Kept(), 0);
}

// Passing over the stream and reading on gives the bytes that reading it
// from the start gives at that offset: within the kept part, across its end
// and past it, with a budget and with none.
TEST(KeptKeyStream, SkippingGivesTheBytesAtTheOffset) {
    const std::int64_t budget = 2 * kChunk + 11;
    const std::int64_t length = 5 * kChunk;
    const std::string zeros(static_cast<std::size_t>(length), '\0');
    TSession reference("skipping");
    reference.KeepKeyStream(0);
    const std::string whole = EncryptedIn(reference, zeros);  // the key stream itself
    for (const std::int64_t keep : {std::int64_t{0}, budget}) {
        TSession session("skipping");
        session.KeepKeyStream(keep);
        TFileKeyStream& stream = *session.KeyStream();
        for (const std::int64_t offset : {std::int64_t{0}, std::int64_t{5}, budget - 3, budget, 3 * kChunk + 1,
                                          budget - 3, std::int64_t{7}}) {
            SCOPED_TRACE(std::to_string(keep) + " " + std::to_string(offset));
            std::string bytes(1000, '\0');
            stream.Restart(offset + 1000);
            stream.Skip(offset);
            stream.XorInto(reinterpret_cast<unsigned char*>(bytes.data()), 1000);
            EXPECT_TRUE(bytes == whole.substr(static_cast<std::size_t>(offset), 1000));
            EXPECT_THROW(stream.Skip(1), EKeyStreamError);  // past the pass, as reading
        }
    }
}

TEST(KeptKeyStream, TheBudgetIsNeverAboveTheDefault) {
    const std::int64_t fallback = DefaultKeyStreamBudget();
    EXPECT_LE(fallback, kKeyStreamBudgetCeiling);
    EXPECT_EQ(TSession().KeyStreamBudget(), fallback);
    EXPECT_EQ(KeyStreamBudget(std::nullopt), fallback);
    EXPECT_EQ(KeyStreamBudget(0), 0);
    EXPECT_EQ(KeyStreamBudget(4096), std::min<std::int64_t>(4096, fallback));
    EXPECT_EQ(KeyStreamBudget(std::int64_t{1} << 40), fallback);
}

// The default from the limits the system holds the process to, each read
// from a made-up system: a control group tree in a folder of files, resource
// limits and a job's limits as values.
TEST(KeptKeyStream, TheDefaultFitsTheMemoryTheProcessMayUse) {
    constexpr std::uint64_t M = 1 << 20;
    const std::string n = "\n";
    auto bytes = [&](std::uint64_t count) { return std::to_string(count) + n; };
    // Mount lines as proc(5) shows them.
    const std::string unifiedMount =
        "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string hybridMounts =
        "30 23 0:26 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
        "35 25 0:30 / /sys/fs/cgroup/memory rw,nosuid,nodev,noexec,relatime shared:16 - cgroup cgroup rw,memory\n";
    const std::string v1None = "9223372036854771712\n";  // what v1 writes for no limit
    const std::string service = "sys/fs/cgroup/system.slice/run.service/";
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;  // below the made-up root
        TResourceLimits resources;
        TJobLimits job;
        std::optional<std::uint64_t> left;  // what the limits leave
    };
    const std::vector<Case> cases = {
        {"nothing set",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", "max\n"},
          {service + "memory.high", "max\n"},
          {service + "memory.current", bytes(900 * M)}},
         {},
         {},
         std::nullopt},
        {"v2 memory.max",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", bytes(300 * M)},
          {service + "memory.high", "max\n"},
          {service + "memory.current", bytes(10 * M)},
          {service + "memory.stat", "anon 8388608\nfile 2097152\ninactive_file 0\n"}},
         {},
         {},
         290 * M},
        {"v2 memory.high lower than memory.max",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", bytes(300 * M)},
          {service + "memory.high", bytes(200 * M)},
          {service + "memory.current", bytes(10 * M)}},
         {},
         {},
         190 * M},
        {"file cache the system takes back first",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", bytes(300 * M)},
          {service + "memory.current", bytes(250 * M)},
          {service + "memory.stat", "anon 157286400\nactive_file 0\ninactive_file " + bytes(100 * M)}},
         {},
         {},
         150 * M},
        {"an ancestor's smaller limit",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", "max\n"},
          {service + "memory.current", bytes(5 * M)},
          {"sys/fs/cgroup/system.slice/memory.max", bytes(150 * M)},
          {"sys/fs/cgroup/system.slice/memory.current", bytes(50 * M)}},
         {},
         {},
         100 * M},
        {"a group mounted as the top of its own tree",
         {{"proc/self/cgroup", "0::/docker/abc\n"},
          {"proc/self/mountinfo", "30 23 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n"},
          {"sys/fs/cgroup/memory.max", bytes(128 * M)},
          {"sys/fs/cgroup/memory.current", bytes(8 * M)}},
         {},
         {},
         120 * M},
        {"v1 memory.limit_in_bytes",
         {{"proc/self/cgroup", "4:memory:/docker/abc\n1:name=systemd:/docker/abc\n0::/\n"},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1None},
          {"sys/fs/cgroup/memory/docker/memory.limit_in_bytes", v1None},
          {"sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", bytes(256 * M)},
          {"sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", bytes(40 * M)},
          {"sys/fs/cgroup/memory/docker/abc/memory.stat",
           "cache 20971520\ninactive_file 1\ntotal_inactive_file " + bytes(20 * M)}},
         {},
         {},
         236 * M},
        {"v1 without a limit",
         {{"proc/self/cgroup", "4:memory:/docker/abc\n0::/\n"},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1None},
          {"sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", v1None},
          {"sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes", bytes(40 * M)}},
         {},
         {},
         std::nullopt},
        {"an address space limit smaller than the group's",
         {{"proc/self/cgroup", "0::/system.slice/run.service\n"},
          {"proc/self/mountinfo", unifiedMount},
          {service + "memory.max", bytes(1024 * M)},
          {service + "memory.current", bytes(10 * M)}},
         {200 * M, std::nullopt},
         {},
         180 * M},
        {"a data limit", {}, {std::nullopt, 100 * M}, {}, 90 * M},
        {"a job's process and job limits", {}, {}, {120 * M, 500 * M, 20 * M, 450 * M}, 50 * M},
    };
    // What the resource limits' cases have of each, as /proc/self/status says it.
    TResourceLimits status;
    ReadProcessStatus(
        "Name:\tnorvane-cli\nVmPeak:\t   24576 kB\nVmSize:\t   20480 kB\nVmLck:\t       0 kB\n"
        "VmData:\t   10240 kB\nVmStk:\t     132 kB\n",
        status);
    EXPECT_EQ(status.addressSpaceUsed, 20 * M);
    EXPECT_EQ(status.dataUsed, 10 * M);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const test::TempDir root;
        for (const auto& [name, content] : c.files) {
            const std::filesystem::path path = root.Root() / name;
            std::filesystem::create_directories(path.parent_path());
            test::WriteFile(path.string(), content);
        }
        TResourceLimits resources = c.resources;
        resources.addressSpaceUsed = status.addressSpaceUsed;
        resources.dataUsed = status.dataUsed;
        std::vector<TMemoryLimit> limits = ControlGroupMemoryLimits(root.Root());
        for (const std::vector<TMemoryLimit>& more : {ResourceMemoryLimits(resources), JobMemoryLimits(c.job)})
            limits.insert(limits.end(), more.begin(), more.end());
        EXPECT_EQ(MemoryLeft(limits), c.left);
    }
}

// The budget within what the limits leave: 64 MiB for the program, then half
// of the rest; without a limit an eighth of the machine's memory, at most 1 GiB.
TEST(KeptKeyStream, TheDefaultLeavesTheProgramItsHeadroom) {
    constexpr std::uint64_t M = 1 << 20;
    struct Case {
        std::uint64_t physical;
        std::optional<std::uint64_t> left;
        std::int64_t budget;
    };
    const Case cases[] = {
        {16384 * M, std::nullopt, 1024 * M},
        {2048 * M, std::nullopt, 256 * M},
        {0, std::nullopt, 0},
        {16384 * M, 290 * M, 113 * M},
        {16384 * M, 4096 * M, 1024 * M},
        {2048 * M, 1024 * M, 256 * M},
        {16384 * M, 64 * M, 0},
        {16384 * M, 10 * M, 0},
        {16384 * M, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStreamBudgetWithin(c.physical, c.left), c.budget)
            << c.physical / M << " MiB, " << (c.left ? std::to_string(*c.left / M) + " MiB left" : "no limit");
}

class StartedRewrite : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string content = test::PatternBytes(3 * kChunk + 5, 33);
    std::string Written(const std::string& leaf) {
        const std::string name = dir.Path(leaf);
        test::WriteFile(name, content);
        return name;
    }
};

// Finished, forgotten or cancelled, a started rewrite leaves what the whole
// command leaves.
TEST_F(StartedRewrite, EndsAsTheWholeCommand) {
    TSession session("started");
    const std::string whole = Written("whole");
    ASSERT_EQ(session.TransformInPlace(whole, actEncipher), TFileCommandResult::Completed);
    const std::string encrypted = test::ReadFile(whole);
    ASSERT_FALSE(encrypted == content);

    const std::string finished = Written("finished");
    auto rewrite = session.StartInPlace(finished, actEncipher);
    ASSERT_NE(rewrite, nullptr);
    EXPECT_EQ(rewrite->Finish(), TFileCommandResult::Completed);
    rewrite.reset();  // closes the file, which Windows lets nobody read while it is held
    EXPECT_TRUE(test::ReadFile(finished) == encrypted);

    const std::string forgotten = Written("forgotten");
    session.StartInPlace(forgotten, actEncipher).reset();
    EXPECT_TRUE(test::ReadFile(forgotten) == encrypted);

    const std::string cancelled = Written("cancelled");
    TCancelAfter cancel(2);
    EXPECT_EQ(session.StartInPlace(cancelled, actEncipher, &cancel), nullptr);
    EXPECT_TRUE(test::ReadFile(cancelled) == content);
}

// A file with a journal of a rewrite that was stopped is half-done until it
// is recovered: every in-place command the desktop program runs refuses it
// before any byte is touched, says how to recover it, and leaves the journal.
TEST_F(StartedRewrite, AFileWithAPendingJournalIsRefusedByEveryInPlaceCommand) {
    TSession session("started");
    const std::string name = Written("pending");
    const std::optional<TFileIdentity> identity = IdentityOfFile(name);
    ASSERT_TRUE(identity);
    const std::string journal = JournalPlacesOf(name, *identity).beside;
    test::WriteFile(journal, "a journal left by a process that was killed");
    const TFilePlace place{std::make_shared<const TFolder>(dir.Path("")), "pending", name};
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"CheckFileInPlace", [&] { CheckFileInPlace(name); }},
        {"TransformInPlace", [&] { session.TransformInPlace(name, actEncipher); }},
        {"StartInPlace", [&] { session.StartInPlace(name, actDecipher); }},
        {"TransformPlace", [&] { session.TransformPlace(place, *identity, false, actEncipher); }},
        {"StartPlace", [&] { session.StartPlace(place, *identity, actEncipher); }},
    };
    for (const auto& [label, command] : commands) {
        std::string message = "(no failure)";
        try {
            command();
        } catch (const EFOpenError& e) {
            message = e.MessageWithReason();
        }
        EXPECT_NE(message.find("a rewrite of it in place was stopped part-way"), std::string::npos) << label << message;
        EXPECT_NE(message.find("\"norvane-cli recover " + name + "\""), std::string::npos) << label << message;
        EXPECT_TRUE(test::ReadFile(name) == content) << label;
    }
    EXPECT_TRUE(std::filesystem::exists(test::PathOf(journal)));
    // Once it is gone, the commands go ahead.
    std::filesystem::remove(test::PathOf(journal));
    EXPECT_EQ(session.TransformInPlace(name, actEncipher), TFileCommandResult::Completed);
}

#ifndef _WIN32
// A file renamed away while its flush runs: the started rewrite fails at
// Finish and restores the file where it went, as the whole command does.
// (Windows does not rename a file held open this way.)
TEST_F(StartedRewrite, AFileRenamedMeanwhileIsRestoredAtFinish) {
    TSession session("started");
    const std::string name = Written("renamed");
    auto rewrite = session.StartInPlace(name, actEncipher);
    ASSERT_NE(rewrite, nullptr);
    std::filesystem::rename(test::PathOf(name), test::PathOf(dir.Path("elsewhere")));
    const std::string message = test::MessageOfFailure<EFileCommandError>([&] { rewrite->Finish(); });
    EXPECT_NE(message.find("renamed or deleted while it was rewritten"), std::string::npos) << message;
    EXPECT_TRUE(test::ReadFile(dir.Path("elsewhere")) == content);
}
#endif

// Managers outside cmOFB have no key stream to restore from: the command runs
// whole at the start, and Finish has nothing left to do.
TEST_F(StartedRewrite, WithoutAKeyStreamItRunsWholeAtTheStart) {
    TSession session("started");
    for (TCipherManager* manager : session.CommandOrder())
        manager->SetMode(cmCFB);
    ASSERT_EQ(session.KeyStream(), nullptr);
    const std::string name = Written("cfb");
    auto rewrite = session.StartInPlace(name, actEncipher);
    ASSERT_NE(rewrite, nullptr);
    EXPECT_EQ(rewrite->Finish(), TFileCommandResult::Completed);
    rewrite.reset();
    EXPECT_FALSE(test::ReadFile(name) == content);
    // The same bytes as the whole command gives.
    TSession whole("started");
    for (TCipherManager* manager : whole.CommandOrder())
        manager->SetMode(cmCFB);
    const std::string other = Written("whole");
    ASSERT_EQ(whole.TransformInPlace(other, actEncipher), TFileCommandResult::Completed);
    EXPECT_TRUE(test::ReadFile(name) == test::ReadFile(other));
}

}  // namespace
}  // namespace norvane
