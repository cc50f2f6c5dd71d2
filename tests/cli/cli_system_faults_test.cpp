// What the system does to a run of norvane-cli from outside: the process
// killed outright, its folder made unwritable, no /proc, a folder flush that
// fails after the rename, a sparse file on a nearly full disk, a file with two
// names, a limit on its memory. Nothing of a result is left where it was not
// asked for, and every message says what is true of the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "norvane/app/file_command.h"
#include "support/cli_fixture.h"
#include "support/held_process.h"
#include "support/programs.h"

namespace norvane {
namespace {

using test::ReadFile;

class SystemFaults : public test::HeldCliTest {
protected:

    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// SIGKILL in the middle of a replacing decrypt leaves no part of the plain
// text anywhere: the new file had no name yet.
TEST_F(SystemFaults, AKillOutrightLeavesNoPartOfTheResult) {
    const std::string name = File("letter", content);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--atomic"}, {"-o", dir.Path("out")}}) {
        std::vector<std::string> arguments{"decrypt", "-q", "-p", passwordFile};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(name);
        test::HeldRun run(arguments, stopAfterTheFirstChunk, "/dev/null");
        ASSERT_TRUE(run.WaitUntilStopped()) << options[0];
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait(), 128 + SIGKILL);
        EXPECT_EQ(Entries(dir.Root().string()), (std::vector<std::string>{"letter", "password"})) << options[0];
        EXPECT_TRUE(ReadFile(name) == content);
    }
}

// SIGKILL just before the new file is renamed into place (it has a hidden
// name then, linked to it or made with it, and holds the whole plain text):
// only its owner may read what is left, a run in the same folder meanwhile
// leaves it to the run that holds it, and the next one removes it.
TEST_F(SystemFaults, AKillBeforeTheRenameLeavesNothingOthersMayReadAndTheNextRunRemovesIt) {
    const std::string name = File("letter", content), other = File("other", "another file");
    ::chmod(name.c_str(), 0644);
    struct Case {
        const char* label;
        std::vector<std::string> prefix;
    };
    std::vector<Case> cases{{"unnamed until linked", {}}};
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer needs /proc
    if (::geteuid() == 0)
        cases.push_back({"a hidden name from the start (no /proc)",
                         {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                          "umount -l /proc && exec \"$0\" \"$@\""}});
#endif
    for (const Case& c : cases) {
        test::HeldRun run({"decrypt", "--atomic", "-q", "-p", passwordFile, name}, {test::StopBeforeRename()},
                          "/dev/null", c.prefix);
        ASSERT_TRUE(run.WaitUntilStopped()) << c.label;
        const auto left = test::NewFilesLeftIn(dir.Root());
        ASSERT_EQ(left.size(), 1u) << c.label;
        EXPECT_EQ(std::filesystem::file_size(left.front()), content.size()) << c.label;
        struct stat info {};
        ASSERT_EQ(::stat(left.front().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.label;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.label;

        // Another run in the folder while this one holds its new file.
        EXPECT_EQ(Run({"encrypt", "--atomic", "-q", "-p", passwordFile, other}).status, 0) << c.label;
        EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), left) << c.label;

        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait(), 128 + SIGKILL);
        EXPECT_TRUE(ReadFile(name) == content) << c.label;
        EXPECT_EQ(Run({"decrypt", "--atomic", "-q", "-p", passwordFile, other}).status, 0) << c.label;
        EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{}) << c.label;
        EXPECT_EQ(ReadFile(other), "another file") << c.label;
    }
}

// A folder made unwritable while the new file is written: the run fails,
// names the file, says it is unchanged, and leaves nothing behind.
TEST_F(SystemFaults, AFolderMadeUnwritableMidRunLeavesNothingAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the tool as a user whom permissions bind";
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0755), 0);
    std::filesystem::create_directories(dir.Path("box"));
    const std::string name = File("box/letter", content), password = File("box/password", "secret");
    ASSERT_EQ(Shell("chown -R 65534:65534 box").status, 0);
    test::HeldRun run({"decrypt", "--atomic", "-p", password, name}, stopAfterTheFirstChunk, dir.Path("log"),
                      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_TRUE(run.WaitUntilStopped());
    ASSERT_EQ(::chmod(dir.Path("box").c_str(), 0555), 0);
    run.Continue();
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(ReadFile(dir.Path("log")), "norvane-cli: Cannot create file " + name + ": Permission denied. " + name +
                                             " was left unchanged.\n");
    EXPECT_EQ(Entries(dir.Path("box")), (std::vector<std::string>{"letter", "password"}));
    EXPECT_TRUE(ReadFile(name) == content);
}

// Where the new file cannot be unnamed (here: no /proc to link it through),
// it has a hidden name that only its owner may read until it is complete, and
// it is removed when the run fails or is interrupted.
TEST_F(SystemFaults, AHiddenNewFileOnlyItsOwnerMayReadIsRemovedOnEveryFailure) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace without /proc";
#if defined(__SANITIZE_ADDRESS__)
    // Without /proc AddressSanitizer cannot learn the stack's bounds, and
    // reports a thrown exception's frames as used after their scope.
    GTEST_SKIP() << "AddressSanitizer needs /proc";
#endif
    const std::string name = File("letter", content);
    ::chmod(name.c_str(), 0644);
    const std::string withoutProc = "unshare --mount --propagation private sh -c 'umount -l /proc && ";
    // A file size limit fails the writing of the new file.
    const auto limited = Shell(withoutProc + "ulimit -f 64 && exec \"$0\" decrypt --atomic -p password letter' \"$CLI\"");
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_NE(limited.err.find("letter was left unchanged."), std::string::npos) << limited.err;
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});

    // An interrupt, once the hidden file is there: it was never readable by others.
    test::HeldRun run({"decrypt", "--atomic", "-q", "-p", passwordFile, name}, stopAfterTheFirstChunk, "/dev/null",
                      {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                       "umount -l /proc && exec \"$0\" \"$@\""});
    ASSERT_TRUE(run.WaitUntilStopped());
    const auto left = test::NewFilesLeftIn(dir.Root());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(left.front()), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(left.front().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    run.Signal(SIGTERM);
    run.Continue();
    EXPECT_EQ(run.Wait(), 128 + SIGTERM);
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
    EXPECT_TRUE(ReadFile(name) == content);
}

// The new file is in place when the flush of its folder fails: that is said,
// with the status line, and not as a failure to write the file.
TEST_F(SystemFaults, AFolderFlushThatFailsAfterTheRenameSaysTheFileWasReplaced) {
    const std::string name = File("letter", "dear reader");
    const auto result = Shell("LD_PRELOAD=" + test::Quote(test::kFailingFolderSyncPath) +
                              " ASAN_OPTIONS=verify_asan_link_order=0 \"$CLI\" encrypt --atomic -p password letter");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Encrypted - letter\nnorvane-cli: letter was replaced, but its folder could not be flushed to "
                          "the disk (Input/output error), so a crash now may bring the old file back; running the "
                          "command on it again would undo it\n");
    EXPECT_EQ(ReadFile(name), ViaApplication("dear reader"));
}

// In a batch each file is flushed while the next one is transformed, and is
// named once its every byte is written: a flush that fails restores its file
// and says so after that line, and the files around it are done.
TEST_F(SystemFaults, AFlushThatFailsInABatchRestoresThatFileAlone) {
    const std::string first = File("first", content.substr(0, 3 << 20));
    const std::string failing = File("second.failing-flush", content.substr(0, 2 << 20));
    const std::string third = File("third", "last");
    // Folders flush: each file's journal is made beside it.
    const auto result = Shell("LD_PRELOAD=" + test::Quote(test::kFailingFolderSyncPath) +
                              " FAILING_FLUSH_FILES_ONLY=1 ASAN_OPTIONS=verify_asan_link_order=0 \"$CLI\" encrypt -p password first "
                              "second.failing-flush third");
    EXPECT_EQ(result.status, 1);
    const std::string failure = "norvane-cli: Cannot write file second.failing-flush: Input/output error. ";
    EXPECT_EQ(result.err.rfind("Encrypted - first\nEncrypted - second.failing-flush\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(failure), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Every byte is restored"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Encrypted - third\n"), std::string::npos) << result.err;
    EXPECT_TRUE(ReadFile(failing) == content.substr(0, 2 << 20));
    EXPECT_TRUE(ReadFile(first) == ViaApplication(content.substr(0, 3 << 20)));
    EXPECT_EQ(ReadFile(third), ViaApplication("last"));
}

// A sparse file whose holes do not fit on its disk is refused before any byte
// is touched; it keeps its holes.
TEST_F(SystemFaults, ASparseFileThatWouldFillTheDiskIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
    const std::string small = dir.Path("small");
    std::filesystem::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::string name = small + "/sparse";
    test::WriteFile(name, "a start of real bytes");
    std::filesystem::resize_file(name, 8 << 20);
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);

    const auto result = Run({"encrypt", "-p", passwordFile, name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("norvane-cli: Cannot open file " + name + ": it is a sparse file, and rewriting it takes "),
              0u)
        << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(ReadFile(name).substr(0, 21), "a start of real bytes");
}

// --atomic on a file with two names would leave the other with the old
// content: it is refused, and both names keep it.
TEST_F(SystemFaults, AtomicRefusesAFileWithTwoNames) {
    const std::string name = File("letter", "dear reader");
    ASSERT_EQ(::link(name.c_str(), dir.Path("copy").c_str()), 0);
    const auto result = Run({"encrypt", "--atomic", "-p", passwordFile, name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + name +
                              ": it has 2 names (hard links), and the others would keep the old content; rewrite it "
                              "in place, without --atomic\n");
    EXPECT_EQ(ReadFile(name), "dear reader");
    EXPECT_EQ(ReadFile(dir.Path("copy")), "dear reader");
}

// The memory the system lets the tool use bounds the key stream it keeps: an
// address space limit (ulimit -v: RLIMIT_AS) anywhere from 256 MiB to 320 MiB,
// in steps of 1 MiB, leaves the tool room to run, and every run completes;
// so does one on a file larger than its limit lets it keep, whose key stream
// runs on past the kept part.
TEST_F(SystemFaults, AnAddressSpaceLimitLowersTheKeptStreamAndTheRunCompletes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than these limits allow";
#endif
    const auto limited = [&](int mebibytes, const std::string& command) {
        return Shell("ulimit -v " + std::to_string(mebibytes * 1024) + " && exec \"$CLI\" " + command);
    };
    const std::string encrypted = ViaApplication(content);
    for (int mebibytes = 256; mebibytes < 320; ++mebibytes) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
        const std::string name = File("limited", content);
        const auto result = limited(mebibytes, "encrypt -q -p password limited");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(ReadFile(name) == encrypted);
    }
    // 96 MiB leave the tool less than 16 MiB to keep.
    const std::string large = test::PatternBytes(16 << 20, 42);
    const std::string name = File("large", large);
    const auto encrypting = limited(96, "encrypt -p password large");
    EXPECT_EQ(encrypting.status, 0) << encrypting.err;
    EXPECT_EQ(encrypting.err, "Encrypted - large\n");
    EXPECT_TRUE(ReadFile(name) != large);
    const auto decrypting = limited(96, "decrypt -q -p password large");
    EXPECT_EQ(decrypting.status, 0) << decrypting.err;
    EXPECT_TRUE(ReadFile(name) == large);
}

}  // namespace
}  // namespace norvane
