// Another process at work on the same names while norvane-cli runs: a file
// renamed over the one being rewritten, a destination that appears or that
// another run holds, and a link whose resolved name is longer than the
// system's limit. Nothing the user did not name is touched, and no success is
// reported for a file that is no longer the one named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "norvane/app/file_command.h"
#include "support/cli_fixture.h"
#include "support/content_fixtures.h"
#include "support/held_process.h"
#include "support/programs.h"

namespace norvane {
namespace {

using test::ReadFile;

class Races : public test::HeldCliTest {
protected:
    std::string Log() const { return ReadFile(dir.Path("log")); }

    // Starts norvane-cli with standard error going to the file "log".
    std::unique_ptr<test::RunningProcess> Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{test::kCliPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<test::RunningProcess>(command, dir.Path("log"));
    }
    // Waits until the condition holds (the bound only catches a hang).
    static bool Until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Another program at work on the file while it is rewritten in place, then
// an interrupt: the restore puts back only the bytes that are still the
// tool's own, leaves the rest as that program left it, says which bytes and
// what length, and leaves the time of that program's change. An editor that
// saves in place empties the file and writes it anew; another program may
// change a few bytes of a part already rewritten.
TEST_F(Races, AnInterruptLeavesWhatAnotherProgramChangedMeanwhile) {
    constexpr std::int64_t C = kFileCommandChunk;
    const std::string saved = "saved by an editor\n";
    struct Case {
        const char* label;
        std::function<void(const std::string& name)> change;
        std::function<std::string(const std::string& changed)> expected;
        std::string said;
    };
    const Case cases[] = {
        {"an editor saves it in place", [&](const std::string& name) { test::WriteFile(name, saved); },
         [](const std::string& changed) { return changed; },
         // The shrink stops the tool at once, before it sees the interrupt.
         "its size changed while it was rewritten. Another program changed its length from " + std::to_string(4 * C) +
             " to " + std::to_string(saved.size()) + " bytes meanwhile, and bytes 0 to " +
             std::to_string(saved.size()) +
             ", or some of them; these were left as they are, still transformed where it did not change them, "
             "and every other byte that was rewritten and is still there is restored."},
        {"a few bytes of a part rewritten change",
         [&](const std::string& name) {
             const int descriptor = ::open(name.c_str(), O_WRONLY);
             ASSERT_GE(descriptor, 0);
             EXPECT_EQ(::pwrite(descriptor, "edited", 6, C + 1000), 6);
             ::close(descriptor);
         },
         [&](const std::string& changed) {
             return content.substr(0, C) + changed.substr(C, C) + content.substr(2 * C);
         },
         "norvane-cli: Cancelled. Another program changed bytes " + std::to_string(C) + " to " + std::to_string(2 * C) +
             ", or some of them, meanwhile; these were left as they are, still transformed where it did not "
             "change them, and every other byte is restored."},
    };
    for (const Case& c : cases) {
        const std::string name = File("file", content);
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        std::filesystem::last_write_time(name, past);
        // Stopped once three of the four chunks are rewritten.
        test::HeldRun run({"encrypt", "-p", passwordFile, name}, {test::StopAt({3 * C})}, dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << Log();
        c.change(name);
        const std::string changed = ReadFile(name);
        run.Signal(SIGINT);
        run.Continue();
        EXPECT_EQ(run.Wait(), 128 + SIGINT) << c.label << Log();
        EXPECT_TRUE(ReadFile(name) == c.expected(changed)) << c.label;
        const std::string log = Log();
        EXPECT_NE(log.find(c.said + "\n"), std::string::npos) << c.label << log;
        EXPECT_EQ(log.find("left unchanged"), std::string::npos) << c.label << log;
        EXPECT_NE(std::filesystem::last_write_time(name), past) << c.label;
    }
}

// A newer file renamed over FILE during the run is left alone, in place and with --atomic.
TEST_F(Races, AFileRenamedOverTheOneRewrittenIsLeftAlone) {
    for (const char* mode : {"--quiet", "--atomic"}) {
        const std::string name = File("f", content);
        const std::string newer = File("newer", "the newer version");
        test::HeldRun run({"encrypt", mode, "-p", passwordFile, name}, stopAfterTheFirstChunk, dir.Path("log"));
        ASSERT_TRUE(run.WaitUntilStopped()) << Log();
        ASSERT_EQ(::rename(newer.c_str(), name.c_str()), 0);
        run.Continue();
        EXPECT_EQ(run.Wait(), 1) << mode;
        EXPECT_EQ(ReadFile(name), "the newer version") << mode;
        const std::string log = Log();
        EXPECT_EQ(log.find("Encrypted - "), std::string::npos) << log;
        EXPECT_NE(log.find("norvane-cli: "), std::string::npos) << log;
    }
}

// Without --force, a destination that appears during the run is not replaced.
TEST_F(Races, AnOutputThatAppearsMeanwhileIsNotReplaced) {
    const std::string source = File("source", content);
    const std::string output = dir.Path("output");
    test::HeldRun run({"encrypt", "-p", passwordFile, "-o", output, source}, stopAfterTheFirstChunk, dir.Path("log"));
    ASSERT_TRUE(run.WaitUntilStopped()) << Log();
    test::WriteFile(output, "put there meanwhile");
    run.Continue();
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(ReadFile(output), "put there meanwhile");
    EXPECT_NE(Log().find("Cannot create file " + output), std::string::npos) << Log();
    EXPECT_TRUE(ReadFile(source) == content);
}

// A destination that another run holds while it rewrites it is refused.
TEST_F(Races, AnOutputAnotherRunHoldsIsRefused) {
    const std::string busy = File("busy", content), other = File("other", "other input");
    test::HeldRun run({"encrypt", "-q", "-p", passwordFile, busy}, stopAfterTheFirstChunk, dir.Path("log"));
    ASSERT_TRUE(run.WaitUntilStopped()) << Log();
    const auto second = Run({"decrypt", "-p", passwordFile, "-f", "-o", busy, other});
    run.Continue();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err.find("norvane-cli: Cannot create file " + busy + ": "), 0u) << second.err;
    EXPECT_TRUE(ReadFile(busy) == ViaApplication(content));
}

// A link whose resolved name is longer than PATH_MAX is never replaced by a file.
TEST_F(Races, AtomicThroughALinkTooLongToResolveKeepsTheLink) {
    const std::string level(200, 'd');
    std::string half;  // twelve levels, about 2400 bytes
    for (int i = 0; i < 12; ++i)
        half += (half.empty() ? "" : "/") + level + std::to_string(i);
    const std::string script = "mkdir -p " + half + " && cd " + half + " && mkdir -p " + half + " && ln -s " + half +
                               " next && echo plain >" + half + "/file && cd " + test::Quote(dir.Root().string()) +
                               " && ln -s " + half + "/next/file deep";
    ASSERT_EQ(Shell(script).status, 0);
    ASSERT_EQ(Shell("cat deep").out, "plain\n");
    const auto result = Shell("$CLI encrypt --atomic -p password deep");
    struct stat info {};
    ASSERT_EQ(::lstat(dir.Path("deep").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    if (result.status == 0) {
        EXPECT_EQ(Shell("cat deep").out, ViaApplication("plain\n"));  // the file it leads to was replaced
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("cannot be followed"), std::string::npos) << result.err;
        EXPECT_EQ(Shell("cat deep").out, "plain\n");
    }
}

// -r lists the files, then waits for the password (here from a FIFO, which
// holds the run there): whoever may write below the folder replaces a listed
// file, or a folder, with a symbolic link to a file the run must not touch.
// The run never follows it, whether it rewrites in place or replaces, and
// whether the tree is root's own or another user's (who then makes the swap).
TEST_F(Races, RecursiveNeverFollowsALinkSwappedInAfterTheWalk) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    struct Case {
        const char* mode;
        bool folder;  // the folder of the file is swapped, not the file
        bool otherOwner;
    };
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0755), 0);
    const std::string fifo = dir.Path("pw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir.Path("outside"));
    const std::string secret = File("outside/file", "root's own");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    for (const Case& c : {Case{"--quiet", false, false}, Case{"--atomic", false, false}, Case{"--quiet", true, false},
                          Case{"--atomic", true, false}, Case{"--quiet", false, true}, Case{"--atomic", true, true}}) {
        const std::string label =
            std::string(c.mode) + (c.folder ? " folder" : " file") + (c.otherOwner ? " other" : "");
        std::filesystem::remove_all(dir.Path("tree"));
        std::filesystem::create_directories(dir.Path("tree/sub"));
        File("tree/sub/file", "listed");
        const std::string other = File("tree/other", "also listed");
        if (c.otherOwner) {
            ASSERT_EQ(Shell("chown -R 65534:65534 tree").status, 0);
        }

        const auto run = Start({"encrypt", "-r", c.mode, "--password-file", fifo, dir.Path("tree")});
        // The FIFO opens for writing once the run opens it for reading, after the walk.
        int writer = -1;
        ASSERT_TRUE(Until([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; })) << label;
        const std::string swap = c.folder ? "mv tree/sub tree/away && ln -s ../outside tree/sub"
                                          : "rm tree/sub/file && ln -s ../../outside/file tree/sub/file";
        const std::string as = c.otherOwner ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        ASSERT_EQ(Shell(as + "sh -c " + test::Quote(swap)).status, 0) << label;
        ASSERT_EQ(::write(writer, "secret", 6), 6);
        ::close(writer);

        EXPECT_EQ(run->Wait(), 1) << label;
        EXPECT_EQ(ReadFile(secret), "root's own") << label;
        EXPECT_EQ(ReadFile(other), ViaApplication("also listed")) << label;
        const std::string log = ReadFile(dir.Path("log"));
        const std::string reason =
            c.folder ? "its folder " + dir.Path("tree/sub") + " cannot be reached: a symbolic link" : "a symbolic link";
        EXPECT_NE(log.find("Cannot open file " + dir.Path("tree/sub/file") + ": " + reason), std::string::npos)
            << label << ": " << log;
        if (c.folder) {
            EXPECT_EQ(ReadFile(dir.Path("tree/away/file")), "listed") << label;
        }
    }
}

// The guard under -r judges the file that the run rewrites, through the
// descriptor the run opened, never what the listed name leads to after the
// walk: a link swapped in for the listed file, to an encrypted file outside
// the tree, or another file renamed over it, is refused as a file no longer
// the listed one, not judged "encrypted" under the tree's name.
TEST_F(Races, TheGuardJudgesTheFileTheRunOpensNotWhatTheNameLeadsToAfterTheWalk) {
    struct Case {
        const char* mode;
        const char* swap;    // run in the folder once the walk is over
        std::string reason;  // why the run cannot open the listed file
    };
    const std::string fifo = dir.Path("pw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(dir.Path("outside"));
    const std::string encrypted = ViaApplication(test::PdfDocument());
    const std::string outside = File("outside/encrypted.pdf", encrypted);
    const Case cases[] = {
        {"--quiet", "rm tree/file && ln -s ../outside/encrypted.pdf tree/file", "a symbolic link"},
        {"--atomic", "rm tree/file && ln -s ../outside/encrypted.pdf tree/file", "a symbolic link"},
        {"--quiet", "cp outside/encrypted.pdf tree/newer && mv tree/newer tree/file", kNotTheListedFileReason},
        {"--atomic", "cp outside/encrypted.pdf tree/newer && mv tree/newer tree/file", kNotTheListedFileReason},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.mode) + ": " + c.swap;
        std::filesystem::remove_all(dir.Path("tree"));
        std::filesystem::create_directories(dir.Path("tree"));
        File("tree/file", test::PdfDocument());
        const std::string other = File("tree/other", "also listed");

        const auto run = Start({"encrypt", "-r", c.mode, "--password-file", fifo, dir.Path("tree")});
        // The FIFO opens for writing once the run opens it for reading, after the walk.
        int writer = -1;
        ASSERT_TRUE(Until([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; })) << label;
        ASSERT_EQ(Shell(c.swap).status, 0) << label;
        ASSERT_EQ(::write(writer, "secret", 6), 6);
        ::close(writer);

        EXPECT_EQ(run->Wait(), 1) << label;
        const std::string log = Log();
        EXPECT_NE(log.find("Cannot open file " + dir.Path("tree/file") + ": " + c.reason), std::string::npos)
            << label << ": " << log;
        EXPECT_EQ(log.find("looks encrypted"), std::string::npos) << label << ": " << log;
        EXPECT_EQ(ReadFile(outside), encrypted) << label;
        EXPECT_EQ(ReadFile(dir.Path("tree/file")), encrypted) << label;
        EXPECT_EQ(ReadFile(other), ViaApplication("also listed")) << label;
    }
}

}  // namespace
}  // namespace norvane
