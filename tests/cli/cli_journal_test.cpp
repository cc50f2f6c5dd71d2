// The journal of a rewrite in place, as a user meets it: the tool killed with
// SIGKILL at gated bytes, every other command refusing the file it left, and
// recover finishing the command or putting the file back, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "norvane/app/file_command.h"
#include "app/journal_format.h"
#include "app/journal_place.h"
#include "support/cli_fixture.h"
#include "support/held_process.h"
#include "support/held_region.h"

namespace norvane {
namespace {

using test::ReadFile;

class CliJournal : public test::CliTest {
protected:
    // Runs the held tool on `name` until it stops itself at the gate, then kills it.
    void KillAt(const std::string& command, const std::string& name, const std::string& gate) {
        test::HeldRun run({command, "-q", "-p", passwordFile, name}, {gate}, dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
        run.Signal(SIGKILL);
        ASSERT_EQ(run.Wait(), 128 + SIGKILL);
    }
    // Every command but recover refuses the file, --force or not, says how to
    // recover it, and touches nothing.
    void ExpectEveryOtherCommandRefuses(const std::string& name) {
        const std::string before = ReadFile(name);
        const std::vector<std::vector<std::string>> commands = {
            {"encrypt", "-p", passwordFile, name},
            {"decrypt", "-p", passwordFile, name},
            {"encrypt", "--force", "-p", passwordFile, name},
            {"decrypt", "--force", "-p", passwordFile, name},
            {"decrypt", "--atomic", "-p", passwordFile, name},
            {"decrypt", "-p", passwordFile, "-o", dir.Path("out"), name},
            {"check", "-p", passwordFile, name},
        };
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + " " + command[1]);
            const auto refused = Run(command);
            EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
            EXPECT_NE(refused.err.find("norvane-cli: Cannot open file " + name + ": a rewrite of it in place was "
                                       "stopped part-way"),
                      std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find("\"norvane-cli recover " + name + "\""), std::string::npos) << refused.err;
            EXPECT_TRUE(ReadFile(name) == before);
            EXPECT_FALSE(std::filesystem::exists(dir.Path("out")));
        }
    }
    // A copy of the folder `folder` at `copy`, as cp -a makes it: the same
    // names and bytes, files of other identities.
    void CopyFolder(const std::string& folder, const std::string& copy) {
        const auto copied = test::RunProcess({"cp", "-a", folder, copy});
        ASSERT_EQ(copied.status, 0) << copied.err;
    }
};

// Two regions of the journal and a part of a third (of the held tool's regions).
const std::int64_t kRegion = test::kHeldJournalRegion;
const std::int64_t kLarge = 2 * kRegion + 3 * kFileCommandChunk + 100;

// Killed in the first region, right after a region's last byte (before its
// flush lets the journal move on), in the file's last chunk, and in the flush
// of a file of one region: recover finishes the command, recover --undo puts
// the file back, each exactly, and leaves no journal.
TEST_F(CliJournal, AFileKilledPartWayIsRecoveredBothWays) {
    struct Row {
        const char* where;
        std::int64_t size;
        std::string gate;
    };
    const Row rows[] = {
        {"in the first region", kLarge, test::StopAt({kFileCommandChunk})},
        {"at a region's end", kLarge, test::StopAt({static_cast<std::uint64_t>(kRegion)})},
        {"at the second region's end", kLarge, test::StopAt({static_cast<std::uint64_t>(2 * kRegion)})},
        {"in the last chunk", kLarge, test::StopAt({static_cast<std::uint64_t>(kLarge)})},
        {"in the flush", 3 * kFileCommandChunk + 7, test::AtFlush("stop")},
    };
    for (const Row& row : rows) {
        const std::string plain = test::PatternBytes(static_cast<std::size_t>(row.size), 5);
        const std::string encrypted = ViaApplication(plain);
        for (const char* command : {"encrypt", "decrypt"}) {
            const bool encrypting = std::string(command) == "encrypt";
            const std::string& before = encrypting ? plain : encrypted;
            const std::string& after = encrypting ? encrypted : plain;
            for (const bool undo : {false, true}) {
                SCOPED_TRACE(std::string(row.where) + " " + command + (undo ? " undone" : " finished"));
                const std::string name = File("file", before);
                KillAt(command, name, row.gate);
                const std::vector<std::string> journals = test::JournalsIn(dir.Root());
                ASSERT_EQ(journals.size(), 1u);
                // The rows' places are counted in the held tool's regions.
                const std::string journal = ReadFile(journals.front());
                const std::optional<TJournalHeader> header = DecodeJournalHeader(
                    {reinterpret_cast<const unsigned char*>(journal.data()), journal.size()});
                ASSERT_TRUE(header);
                EXPECT_EQ(header->regionSize, row.size > kRegion ? kRegion : (row.size + 511) / 512 * 512);
                std::vector<std::string> recover{"recover", "-p", passwordFile, name};
                if (undo) recover.insert(recover.begin() + 1, "--undo");
                const auto recovered = Run(recover);
                EXPECT_EQ(recovered.status, 0) << recovered.out << recovered.err;
                EXPECT_NE(recovered.out.find(undo ? name + ": put back as it was before the stopped command; "
                                                  : name + ": finished, as the stopped command would have left it; "),
                          std::string::npos)
                    << recovered.out;
                EXPECT_NE(recovered.out.find(" bytes rewritten\n"), std::string::npos) << recovered.out;
                EXPECT_TRUE(ReadFile(name) == (undo ? before : after));
                EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
                std::filesystem::remove(name);
            }
        }
    }
}

// Interrupted (SIGTERM), the command puts back what it wrote, through the
// journal turned round: killed during that restore, in its first region and
// in its last, the file still recovers exactly, both ways.
TEST_F(CliJournal, AFileKilledDuringTheRestoreAfterAnInterruptRecoversBothWays) {
    const std::string plain = test::PatternBytes(static_cast<std::size_t>(kLarge), 21);
    const std::string encrypted = ViaApplication(plain);
    // The pass stops in its third region; the restore writes from the start.
    const std::uint64_t stopped = 2 * kRegion + kFileCommandChunk;
    for (const std::uint64_t restored : {std::uint64_t{kFileCommandChunk}, stopped - 3 * kFileCommandChunk / 2}) {
        for (const bool undo : {false, true}) {
            SCOPED_TRACE(std::to_string(restored) + (undo ? " undone" : " finished"));
            const std::string name = File("file", plain);
            {
                test::HeldRun run({"encrypt", "-q", "-p", passwordFile, name}, {test::StopAt({stopped, stopped + restored})},
                                  dir.Path("log"));
                ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
                run.Signal(SIGTERM);
                run.Continue();
                ASSERT_TRUE(run.WaitUntilStopped()) << ReadFile(dir.Path("log"));
                run.Signal(SIGKILL);
                ASSERT_EQ(run.Wait(), 128 + SIGKILL);
            }
            EXPECT_NE(ReadFile(dir.Path("log")).find("interrupted, restoring"), std::string::npos)
                << ReadFile(dir.Path("log"));
            const std::string killed = ReadFile(name);
            EXPECT_FALSE(killed == plain);
            EXPECT_FALSE(killed == encrypted);
            std::vector<std::string> recover{"recover", "-p", passwordFile, name};
            if (undo) recover.insert(recover.begin() + 1, "--undo");
            const auto recovered = Run(recover);
            EXPECT_EQ(recovered.status, 0) << recovered.out << recovered.err;
            EXPECT_TRUE(ReadFile(name) == (undo ? plain : encrypted));
            EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
            std::filesystem::remove(name);
        }
    }
}

// A rewrite killed part-way is among its user's pending journals, with the
// file's name, until it is recovered.
TEST_F(CliJournal, AKilledRewriteIsListedAmongTheUsersPendingJournals) {
    const std::string name = File("listed", test::PatternBytes(3 * kFileCommandChunk, 3));
    KillAt("encrypt", name, test::StopAt({kFileCommandChunk}));
    const std::vector<std::string> journals = test::JournalsIn(dir.Root());
    ASSERT_EQ(journals.size(), 1u);
    auto listed = [&] {
        for (const TPendingJournal& pending : FindPendingJournals())
            if (pending.journal == journals[0]) return pending.fileName;
        return std::string("(not listed)");
    };
    EXPECT_EQ(listed(), AbsoluteFileName(name));
    ASSERT_EQ(Run({"recover", "-p", passwordFile, name}).status, 0);
    EXPECT_EQ(listed(), "(not listed)");
}

// Until it is recovered, every other command refuses the file and says how
// to recover it, --force or not, and nothing of the file is touched.
TEST_F(CliJournal, EveryOtherCommandRefusesAFileWithAPendingJournal) {
    const std::string plain = test::PatternBytes(static_cast<std::size_t>(kRegion + kFileCommandChunk), 9);
    const std::string name = File("file", plain);
    KillAt("encrypt", name, test::StopAt({kFileCommandChunk}));
    ExpectEveryOtherCommandRefuses(name);
    EXPECT_EQ(test::JournalsIn(dir.Root()).size(), 1u);
}

// A file copied with its folder (cp -a: to another machine, from a backup, to
// another file system) has another identity, and its journal beside it is
// named by the old one: every other command still refuses the copy, and
// recover finishes it or puts it back there exactly, leaving no journal.
TEST_F(CliJournal, AFileCopiedWithItsFolderIsRefusedAndRecoveredWhereItIsNow) {
    const std::string plain = test::PatternBytes(static_cast<std::size_t>(kRegion + kFileCommandChunk), 13);
    const std::string encrypted = ViaApplication(plain);
    std::filesystem::create_directory(dir.Path("here"));
    const std::string name = File("here/file", plain);
    KillAt("encrypt", name, test::StopAt({kFileCommandChunk}));
    const std::string killed = ReadFile(name);
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undone" : "finished");
        const std::string copy = dir.Path(undo ? "undone" : "finished"), moved = copy + "/file";
        CopyFolder(dir.Path("here"), copy);
        ASSERT_NE(IdentityOfFile(moved), IdentityOfFile(name));
        ASSERT_EQ(test::JournalsIn(copy).size(), 1u);
        ExpectEveryOtherCommandRefuses(moved);
        std::vector<std::string> recover{"recover", "-p", passwordFile, moved};
        if (undo) recover.insert(recover.begin() + 1, "--undo");
        const auto recovered = Run(recover);
        EXPECT_EQ(recovered.status, 0) << recovered.out << recovered.err;
        EXPECT_TRUE(ReadFile(moved) == (undo ? plain : encrypted));
        EXPECT_EQ(test::NewFilesLeftIn(copy), std::vector<std::string>{});
    }
    // The file where it was keeps its own journal.
    EXPECT_TRUE(ReadFile(name) == killed);
    EXPECT_EQ(test::JournalsIn(dir.Path("here")).size(), 1u);
}

// Beside a file of the name and length of the one a killed rewrite left, but
// of other bytes (put there since), the journal is not this file's: the other
// commands refuse the file all the same, and recover, whose sector hashes
// tell, changes nothing and says to remove the journal; without it, the file
// is a file like any other.
TEST_F(CliJournal, AJournalBesideAnotherFileOfItsNameAndLengthIsToldApartAndCanBeRemoved) {
    const std::size_t size = static_cast<std::size_t>(kRegion + kFileCommandChunk);
    std::filesystem::create_directory(dir.Path("here"));
    const std::string name = File("here/file", test::PatternBytes(size, 17));
    KillAt("encrypt", name, test::StopAt({kFileCommandChunk}));
    const std::vector<std::string> journals = test::JournalsIn(dir.Path("here"));
    ASSERT_EQ(journals.size(), 1u);
    // Another file under that name: written beside it and renamed over it.
    const std::string other = test::PatternBytes(size, 18);
    test::WriteFile(dir.Path("here/new"), other);
    std::filesystem::rename(dir.Path("here/new"), name);
    ExpectEveryOtherCommandRefuses(name);
    for (const bool undo : {false, true}) {
        std::vector<std::string> recover{"recover", "-p", passwordFile, name};
        if (undo) recover.insert(recover.begin() + 1, "--undo");
        const auto refused = Run(recover);
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("it is another file's, and nothing was changed. If " + name +
                                   " is whole as it is, remove the journal to use the file again"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find(journals[0]), std::string::npos) << refused.err;
        EXPECT_TRUE(ReadFile(name) == other);
    }
    std::filesystem::remove(journals[0]);
    const auto encrypted = Run({"encrypt", "-p", passwordFile, name});
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_TRUE(ReadFile(name) == ViaApplication(other));
}

// Another password is refused before any byte is touched, and the journal stays for the right one.
TEST_F(CliJournal, AWrongPasswordIsRefusedBeforeAnyByteIsTouched) {
    const std::string plain = test::PatternBytes(static_cast<std::size_t>(kRegion + kFileCommandChunk), 11);
    const std::string name = File("file", plain);
    KillAt("encrypt", name, test::StopAt({kRegion}));
    const std::string killed = ReadFile(name);
    test::WriteFile(dir.Path("other"), "not the secret\n");
    for (const bool undo : {false, true}) {
        const std::string goal = undo ? "undo" : "finish";
        std::vector<std::string> recover{"recover", "-p", dir.Path("other"), name};
        if (undo) recover.insert(recover.begin() + 1, "--undo");
        const auto refused = Run(recover);
        EXPECT_EQ(refused.status, 1) << goal << refused.out << refused.err;
        EXPECT_NE(refused.err.find("This is not the password that " + name +
                                   " was being rewritten under; nothing was changed"),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(ReadFile(name) == killed) << goal;
    }
    ASSERT_EQ(test::JournalsIn(dir.Root()).size(), 1u);
    const auto recovered = Run({"recover", "-p", passwordFile, name});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_TRUE(ReadFile(name) == ViaApplication(plain));
}

// A file without a journal is nothing to recover; a completed command leaves none.
TEST_F(CliJournal, ACompletedCommandLeavesNoJournalAndRecoverSaysSo) {
    const std::string name = File("file", "a letter");
    ASSERT_EQ(Run({"encrypt", "-p", passwordFile, name}).status, 0);
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
    const auto nothing = Run({"recover", "-p", passwordFile, name});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "norvane-cli: " + name +
                               ": no journal of a stopped rewrite is there, so there is nothing to recover "
                               "(\"recover --find-boundary\" looks for where a command without one stopped)\n");
    EXPECT_EQ(ReadFile(name), ViaApplication("a letter"));
}

}  // namespace
}  // namespace norvane
