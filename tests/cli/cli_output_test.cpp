// Where the result goes: --output refuses what it must not replace, filter
// mode reads standard input and writes standard output, and binary output
// to a terminal needs --force.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_fixture.h"
#include "support/programs.h"
#include "support/special_files.h"
#include "support/terminal_process.h"

namespace norvane {
namespace {

using test::ReadFile;
using Output = test::CliTest;

TEST_F(Output, AnExistingOutputNeedsForce) {
    const std::string content = test::PatternBytes(4000, 4);
    const std::string in = File("in", content), out = File("out", "keep me");
    ::chmod(out.c_str(), 0640);
    auto result = Run({"encrypt", "-p", passwordFile, "-o", out, in});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: " + out + " exists; use --force to replace it\n");
    EXPECT_EQ(ReadFile(out), "keep me");

    result = Run({"encrypt", "-p", passwordFile, "-o", out, "--force", in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(out), ViaApplication(content));
    EXPECT_EQ(ReadFile(in), content);
    struct stat info {};
    ::stat(out.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the replaced file's permission bits
}

// What is not a regular file is never replaced by one, with or without --force.
TEST_F(Output, OnlyARegularFileIsReplaced) {
    const std::string in = File("in", "plain");
    const std::vector<std::string> specials = test::MakeSpecialFiles(dir);
    const auto before = Snapshot();
    for (const std::string& special : specials) {
        for (const char* force : {"", "--force"}) {
            std::vector<std::string> arguments = {"encrypt", "-p", passwordFile, "-o", special, in};
            if (*force) arguments.push_back(force);
            const auto result = Run(arguments);
            EXPECT_EQ(result.status, 1) << special;
            EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + special + ": not a regular file\n");
        }
        // From standard input too.
        const auto result = Shell("$CLI encrypt -p password -f -o " + test::Quote(special) + " - <in");
        EXPECT_EQ(result.status, 1) << special;
        EXPECT_EQ(Snapshot(), before) << special;
    }
}

TEST_F(Output, InputAndOutputAreNeverTheSameFile) {
    const std::string in = File("in", "plain");
    ASSERT_EQ(::symlink(in.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::link(in.c_str(), dir.Path("hard").c_str()), 0);
    for (const std::string& same : {in, dir.Path("link"), dir.Path("hard"), dir.Path("./in")}) {
        const auto result = Run({"encrypt", "-p", passwordFile, "-f", "-o", same, in});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: Cannot create file " + same + ": input and output are the same file\n");
        EXPECT_EQ(ReadFile(in), "plain");
    }
}

// Filter mode both ways, and a symbolic link as the output stays a link.
TEST_F(Output, StandardInputAndStandardOutput) {
    const std::string content = test::PatternBytes(600000, 6), encrypted = ViaApplication(content);
    const std::string in = File("in", content);
    auto result = Run({"encrypt", "-p", passwordFile, "-o", "-", in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == encrypted);
    EXPECT_EQ(result.err, "");  // the data is the result: no status line around it
    EXPECT_EQ(ReadFile(in), content);

    result = Shell("$CLI decrypt -p password -o - -", encrypted);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == content);

    result = Shell("$CLI encrypt -p password -o - - <in | $CLI decrypt -p password -o - - | cmp - in");
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    File("target", "old");
    ASSERT_EQ(::symlink("target", dir.Path("link").c_str()), 0);
    result = Shell("$CLI encrypt -q -p password -f -o link - <in");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFile(dir.Path("target")) == encrypted);
    struct stat info {};
    ::lstat(dir.Path("link").c_str(), &info);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});

    // Standard input that cannot be read is a failure, and writes no file.
    result = Shell("$CLI encrypt -p password -o new - <.");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Cannot read standard input: Is a directory"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("new")));
}

// A reader that stops early ends the run with 141, SIGPIPE's status, and
// quietly: also where the signal is ignored and the write fails instead.
TEST_F(Output, AReaderThatStopsEndsTheRunQuietly) {
    File("in", test::PatternBytes(4 << 20, 7));
    File("key", "k");
    for (const char* ignore : {"", "trap '' PIPE; "}) {
        for (const char* command :
             {"$CLI decrypt -p password -o - in", "$CLI decipher --cipher IDEA --format copy --key-file key <in"}) {
            const auto result = Shell(std::string(ignore) + command +
                                      " 2>err | head -c 10 >/dev/null; echo \"${PIPESTATUS[0]}\"; cat err");
            EXPECT_EQ(result.out, "141\n") << ignore << command;
        }
    }
}

// A read-only file is never replaced: not in place, not by --atomic, not as --output.
TEST_F(Output, AReadOnlyFileIsRefusedEveryWay) {
    const std::string in = File("in", "plain"), readOnly = File("read-only", "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{readOnly}, "Cannot open file " + readOnly},
        {{"--atomic", readOnly}, "Cannot open file " + readOnly},
        {{"-f", "-o", readOnly, in}, "Cannot create file " + readOnly},
    };
    for (const auto& [operands, says] : cases) {
        std::vector<std::string> arguments = {"encrypt", "-p", passwordFile};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        const auto result = Run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "norvane-cli: " + says + ": Permission denied\n");
    }
    // From standard input too.
    EXPECT_EQ(Shell("$CLI encrypt -p password -f -o read-only - <in").status, 1);
    EXPECT_EQ(ReadFile(readOnly), "keep");
}

// Binary output is not written to a terminal unless asked for.
TEST_F(Output, BinaryOutputToATerminalNeedsForce) {
    const std::string in = File("in", "plain text");
    {
        test::TerminalProcess terminal({test::kCliPath, "decrypt", "-p", passwordFile, "-o", "-", in});
        EXPECT_EQ(terminal.Wait(), 1);
        EXPECT_NE(terminal.Output().find("standard output is a terminal"), std::string::npos) << terminal.Output();
        EXPECT_NE(terminal.Output().find("--force"), std::string::npos);
    }
    const std::string secret = File("secret-text", ViaApplication("readable text"));
    test::TerminalProcess terminal({test::kCliPath, "decrypt", "-f", "-p", passwordFile, "-o", "-", secret});
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_NE(terminal.Output().find("readable text"), std::string::npos) << terminal.Output();
    EXPECT_EQ(ReadFile(in), "plain text");
}

}  // namespace
}  // namespace norvane
