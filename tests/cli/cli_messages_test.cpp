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
#include "support/cli_fixture.h"
#include "support/content_fixtures.h"
#include "support/held_process.h"

namespace norvane {
namespace {

using test::ReadFile;
using Messages = test::CliTest;

// The name "a<LF>Encrypted - b<ESC>[2J" in the folder, and as the shell reads it back.
struct OddName {
    std::string name, shown;
};
OddName Odd(const test::TempDir& dir, const std::string& end = "", const std::string& folder = "") {
    std::string shown = "'";
    shown += dir.Path(folder + "a");
    shown += "'$'\\n''Encrypted - b'$'\\033''[2J" + end + "'";
    return {dir.Path(folder + "a\nEncrypted - b\x1b[2J" + end), shown};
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

// Every kind of message that names a file or a list, the name holding a line
// feed and an escape sequence: the guard's refusals, each answer of check,
// the list's warnings and answers, a second name of a file under -r. Each
// shows the name quoted, and nothing the tool writes forges a line or holds
// an escape.
TEST_F(Messages, EveryKindOfMessageQuotesTheName) {
    const std::string pdf = test::ContentFixtures()[1].content;  // a PDF document, which the guard recognises
    const OddName plain = Odd(dir, "P"), encrypted = Odd(dir, "E"), empty = Odd(dir, "Z"), random = Odd(dir, "R"),
                  list = Odd(dir, "L"), emptyList = Odd(dir, "L0");
    test::WriteFile(plain.name, pdf);
    test::WriteFile(encrypted.name, ViaApplication(pdf));
    test::WriteFile(empty.name, "");
    test::WriteFile(random.name, test::PatternBytes(1000, 26));
    test::WriteFile(list.name, "wrong\n\xFF\nsecret\n");  // line 2 is not UTF-8, line 3 the password
    test::WriteFile(emptyList.name, "");
    std::filesystem::create_directories(dir.Path("tree"));
    const OddName first = Odd(dir, "1", "tree/"), second = Odd(dir, "2", "tree/");
    test::WriteFile(first.name, "plain");
    ASSERT_EQ(::link(first.name.c_str(), second.name.c_str()), 0);

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string line;  // the beginning of a line of standard output or error (libmagic's words may run on)
    };
    const std::string refused = " (use --force to do it anyway)";
    const Case cases[] = {
        {"the guard, encrypt",
         {"encrypt", "-p", passwordFile, encrypted.name},
         "norvane-cli: " + encrypted.shown +
             " looks encrypted under this password already; encrypting it again would decrypt it" + refused},
        {"the guard, decrypt",
         {"decrypt", "-p", passwordFile, plain.name},
         "norvane-cli: " + plain.shown + " does not look encrypted under this password; decrypting it would encrypt it" +
             refused},
        {"check, encrypted",
         {"check", "-p", passwordFile, encrypted.name},
         encrypted.shown + ": encrypted under this password (decrypts to PDF document, version 1.7"},
        {"check, not encrypted",
         {"check", "-p", passwordFile, plain.name},
         plain.shown + ": not encrypted (PDF document, version 1.7"},
        {"check, empty", {"check", "-p", passwordFile, empty.name}, empty.shown + ": empty, the same encrypted or not"},
        {"check, not recognised",
         {"check", "-p", passwordFile, random.name},
         random.shown + ": not recognised either way (wrong password, or a type not known)"},
        {"a list, its answer",
         {"check", "--password-list", list.name, encrypted.name},
         encrypted.shown + ": encrypted under the password on line 3 of " + list.shown +
             " (decrypts to PDF document, version 1.7"},
        {"a list, a line skipped",
         {"check", "--password-list", list.name, encrypted.name},
         "norvane-cli: warning: line 2 of " + list.shown + " is not UTF-8 text; skipped"},
        {"a list, none recognised",
         {"check", "--password-list", list.name, random.name},
         random.shown + ": not recognised under any of the 3 passwords (wrong passwords, or a type not known)"},
        {"an empty list",
         {"check", "--password-list", emptyList.name, random.name},
         "norvane-cli: warning: " + emptyList.shown + " holds no password"},
        {"a second name under -r",
         {"encrypt", "-r", "-p", passwordFile, dir.Path("tree")},
         "norvane-cli: skipped " + second.shown + ": another name of " + first.shown + ", which is transformed once"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        const std::string all = result.out + result.err;
        EXPECT_NE(("\n" + all).find("\n" + c.line), std::string::npos) << c.what << ":\n" << all;
        EXPECT_EQ(all.find('\x1b'), std::string::npos) << c.what << ":\n" << all;
        EXPECT_EQ(("\n" + all).find("\nEncrypted - b"), std::string::npos) << c.what << ":\n" << all;
    }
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
