// What norvane-cli says must be true and safe: a name that holds a character
// that does not print is quoted wherever the tool shows it, so that it cannot
// forge a line or reach the terminal as a control sequence; standard output
// onto the input file is refused before a byte is written, as cat refuses it;
// an interrupt before the first file says that nothing was done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "norvane/app/file_command.h"
#include "cli/cli_fixture.h"
#include "support/held_process.h"

namespace norvane {
namespace {

using test::ReadFile;
using Messages = test::CliTest;

// The name "a<LF>Encrypted - b<ESC>[2J" in the folder, and as the shell reads it back.
struct OddName {
    std::string name, shown;
};
OddName Odd(const test::TempDir& dir) {
    std::string shown = "'";
    shown += dir.Path("a");
    shown += "'$'\\n''Encrypted - b'$'\\033''[2J'";
    return {dir.Path("a\nEncrypted - b\x1b[2J"), shown};
}

TEST_F(Messages, StandardOutputOntoTheInputFileIsRefused) {
    const std::string content = test::PatternBytes(3 * kFileCommandChunk, 31);
    File("in", content);
    const std::string refusal = "norvane-cli: Cannot write standard output: input and output are the same file\n";
    for (const char* script : {"$CLI encrypt -p password -o - in >>in", "$CLI encrypt -p password -o - - <in 1<>in",
                               "$CLI encrypt -f -p password -o - in 1<>in", "$CLI decrypt -p password -o - - <in >>in"}) {
        // Bounded: a tool that read its own output back would fill the disk.
        const auto result = Shell(std::string("ulimit -f 20480 && ") + script);
        EXPECT_EQ(result.status, 1) << script;
        EXPECT_EQ(result.err, refusal) << script;
        EXPECT_TRUE(ReadFile(dir.Path("in")) == content) << script;
    }
    // Another file, or the input's name for another file, is written as ever.
    EXPECT_EQ(Shell("$CLI encrypt -p password -o - in >out").status, 0);
    EXPECT_TRUE(ReadFile(dir.Path("out")) == ViaApplication(content));
}

// Status lines, the interrupt's lines and the complaints show the name quoted.
TEST_F(Messages, ANameThatDoesNotPrintIsQuotedEverywhere) {
    const OddName odd = Odd(dir);
    const std::string content = test::PatternBytes(2 * kFileCommandChunk, 32);
    test::WriteFile(odd.name, content);

    test::HeldRun run({"encrypt", "-p", passwordFile, odd.name}, {test::StopAt({kFileCommandChunk})}, dir.Path("log"));
    ASSERT_TRUE(run.WaitUntilStopped());
    run.Signal(SIGTERM);
    run.Continue();
    EXPECT_EQ(run.Wait(), 128 + SIGTERM);
    EXPECT_EQ(ReadFile(dir.Path("log")),
              "norvane-cli: " + odd.shown + ": interrupted, restoring ...\nnorvane-cli: " + odd.shown +
                  " was left unchanged\n");
    EXPECT_TRUE(ReadFile(odd.name) == content);

    const auto done = Run({"encrypt", "-p", passwordFile, odd.name});
    EXPECT_EQ(done.err, "Encrypted - " + odd.shown + "\n");
    const auto twice = Run({"decrypt", "-p", passwordFile, odd.name, odd.name});
    EXPECT_EQ(twice.err.find("norvane-cli: " + odd.shown + " is named twice;"), 0u) << twice.err;
    const auto exists = Run({"decrypt", "-p", passwordFile, "-o", odd.name, passwordFile});
    EXPECT_EQ(exists.err, "norvane-cli: " + odd.shown + " exists; use --force to replace it\n");

    // A link below a folder of -r, named so.
    std::filesystem::create_directories(dir.Path("tree"));
    const std::string link = dir.Path("tree/l\nx");
    ASSERT_EQ(::symlink(passwordFile.c_str(), link.c_str()), 0);
    const auto walked = Run({"encrypt", "-r", "-p", passwordFile, dir.Path("tree")});
    std::string shownLink = "'";
    shownLink += dir.Path("tree/l");
    shownLink += "'$'\\n''x'";
    EXPECT_EQ(walked.err.find("norvane-cli: skipped " + shownLink + ": a symbolic link\n"), 0u) << walked.err;

    // A password file and a list of digests named so.
    test::WriteFile(odd.name, "\xFF not UTF-8\n");
    const auto password = Run({"encrypt", "-p", odd.name, passwordFile});
    EXPECT_EQ(password.err.find("norvane-cli: the password in file " + odd.shown + " is not UTF-8 text"), 0u)
        << password.err;
    const auto list = Run({"digest", "--hash", "MD5", "--check", odd.name});
    EXPECT_EQ(list.err.find("norvane-cli: " + odd.shown + ": 1: improperly formatted line\n"), 0u) << list.err;
    EXPECT_NE(list.err.find("norvane-cli: " + odd.shown + ": no properly formatted lines found\n"),
              std::string::npos)
        << list.err;
    const auto missing = Run({"digest", "--hash", "MD5", odd.name + "-missing"});
    EXPECT_EQ(missing.err.find("norvane-cli: Cannot open file " + odd.shown.substr(0, odd.shown.size() - 1) +
                               "-missing': No such file or directory"),
              0u)
        << missing.err;
}

// An interrupt while the tool waits for its password (here from a FIFO that
// nobody writes) says so, and that no file was touched.
TEST_F(Messages, AnInterruptBeforeTheFilesSaysNothingWasDone) {
    const std::string in = File("in", "plain");
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::HeldRun run({"encrypt", "-p", fifo, in}, {}, dir.Path("log"));
    // Once the handlers are in place, SIGTERM is caught rather than fatal.
    const std::string status = "/proc/" + std::to_string(run.Pid()) + "/status";
    auto catchesTerm = [&] {
        const std::string text = ReadFile(status);
        const std::size_t at = text.find("SigCgt:");
        return at != std::string::npos && (std::stoull(text.substr(at + 7), nullptr, 16) & (1ull << (SIGTERM - 1)));
    };
    const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!catchesTerm() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 128 + SIGTERM);
    EXPECT_EQ(ReadFile(dir.Path("log")), "norvane-cli: interrupted while waiting for the password; nothing was done\n");
    EXPECT_EQ(ReadFile(in), "plain");
}

}  // namespace
}  // namespace norvane
