// norvane-cli.exe run as a Windows user runs it: the desktop program's bytes,
// arguments beyond ASCII, files other programs hold, standard streams that
// carry bytes unchanged, no console to prompt on, and Ctrl-C and Ctrl-Break
// in the middle of a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/session.h"
#include "platform/file_stream.h"
#include "platform/windows/system.h"
#include "support/process.h"
#include "support/test_support.h"

namespace norvane {
namespace {

class CliOnWindows : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string passwordFile = File("password", "secret");

    std::string File(const std::string& name, const std::string& content) {
        const std::string path = dir.Path(name);
        test::WriteFile(path, content);
        return path;
    }
    static test::ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> command{NORVANE_CLI_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::RunProcess(command, input);
    }
    // What the desktop program's file command makes of the content under "secret".
    static std::string ViaSession(const std::string& content) {
        const test::TempDir scratch;
        const std::string name = scratch.Path("via-session");
        test::WriteFile(name, content);
        TSession("secret").TransformInPlace(name, actEncipher);
        return test::ReadFile(name);
    }
};

TEST_F(CliOnWindows, EncryptsAsTheDesktopProgramAndDecryptsBack) {
    const std::string plain = "line one\r\nline two\n\x1A\x00 end" + test::PatternBytes(70000);
    const std::string name = File("notes.txt", plain);
    auto result = Run({"encrypt", "--password-file", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Encrypted - " + name + "\n");
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    // The password from standard input this time.
    result = Run({"decrypt", "--password-file", "-", name}, "secret\r\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), plain);
}

TEST_F(CliOnWindows, ArgumentsBeyondAsciiNameTheirFiles) {
    const std::string plain = test::PatternBytes(3000);
    const std::string name = File("r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xD0\x96.txt", plain);  // "résumé € Ж.txt"
    const std::string password = File("m\xC3\xB6t de passe", "secret");
    auto result = Run({"encrypt", "-p", password, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Encrypted - " + name + "\n");
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    result = Run({"decrypt", "-p", password, "-o", dir.Path("\xE6\x97\xA5\xE6\x9C\xAC.txt"), name});  // "日本.txt"
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(dir.Path("\xE6\x97\xA5\xE6\x9C\xAC.txt")), plain);
}

TEST_F(CliOnWindows, AFileAnotherProgramHoldsIsReportedAndTheOthersDone) {
    const std::string held = File("held.txt", "keep"), free = File("free.txt", "free");
    {
        const TFileStream other(held, TFileOpenMode::ReadShared);  // another program reads it
        const auto result = Run({"encrypt", "-p", passwordFile, held, free});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Cannot open file " + held + ": " + kFileInUseReason), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("Encrypted - " + free), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::ReadFile(held), "keep");
    EXPECT_EQ(test::ReadFile(free), ViaSession("free"));
}

TEST_F(CliOnWindows, RecursionWalksFoldersWithTheSystemsNames) {
    std::filesystem::create_directories(test::PathOf(dir.Path("top\\sub \xC3\xBC")));  // "sub ü"
    const std::string one = File("top\\one.txt", "one"), two = File("top\\sub \xC3\xBC\\two.txt", "two");
    auto result = Run({"encrypt", "-r", "-p", passwordFile, dir.Path("top")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Encrypted - " + two), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(one), ViaSession("one"));
    EXPECT_EQ(test::ReadFile(two), ViaSession("two"));
    result = Run({"decrypt", "-r", "-p", passwordFile, dir.Path("top") + "\\"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(one), "one");
    EXPECT_EQ(test::ReadFile(two), "two");
}

TEST_F(CliOnWindows, AtomicAndForcedOutputPutANewFileInPlaceAndLeaveNoOther) {
    const std::string plain = test::PatternBytes(300000);
    const std::string name = File("atomic.txt", plain), destination = File("existing.txt", "old");
    auto result = Run({"encrypt", "--atomic", "-p", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(name), ViaSession(plain));
    result = Run({"decrypt", "-f", "-o", destination, "-p", passwordFile, name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::ReadFile(destination), plain);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"atomic.txt", "existing.txt", "password"}));
}

TEST_F(CliOnWindows, ANameDifferingOnlyInCaseIsTheSameFile) {
    const std::string name = File("A.TXT", "abc");
    const auto result = Run({"encrypt", "-p", passwordFile, "--force", "-o", dir.Path("a.txt"), name});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("input and output are the same file"), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFile(name), "abc");
}

TEST_F(CliOnWindows, StandardStreamsCarryEveryByteUnchanged) {
    // Line ends, Ctrl-Z and zero bytes pass in both directions untouched.
    const std::string plain = std::string("a\nb\r\nc\x1A\x00\r", 8) + test::PatternBytes(100000);
    const std::string encrypted = ViaSession(plain);
    auto result = Run({"decrypt", "-p", passwordFile, "-o", "-", "-"}, encrypted);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == plain) << "standard output changed the bytes";
    const std::string key = File("key", "k");
    result = Run({"encipher", "--cipher", "IDEA", "--format", "copy", "--key-file", key}, plain);
    ASSERT_EQ(result.status, 0) << result.err;
    result = Run({"decipher", "--cipher", "IDEA", "--format", "copy", "--key-file", key}, result.out);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == plain) << "a round trip through the standard streams changed the bytes";
}

TEST_F(CliOnWindows, MistakesTouchNothing) {
    const std::string name = File("f.txt", "abc");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"encrypt", "-p", passwordFile, "--bogus", name}, 2, "unknown option"},
        {{"encrypt", "-x", passwordFile, name}, 2, "unknown option"},
        {{"encrypt", name}, 1, "--password-file"},  // no console to ask on
        {{"decrypt", "-p", dir.Path("missing"), name}, 1, "missing"},
    };
    for (const Case& c : cases) {
        const auto result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[1];
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(test::ReadFile(name), "abc") << c.arguments[1];
    }
}

// Ctrl-C and Ctrl-Break in the middle of a large file put it back and end
// with the status of the signal they stand for.
class CtrlKeys : public CliOnWindows, public ::testing::WithParamInterface<int> {};

TEST_P(CtrlKeys, InTheMiddleOfAFileRestoreIt) {
    const int signal = GetParam();
    const std::string plain = test::PatternBytes(std::size_t{64} << 20);
    const std::string name = File("large.bin", plain);
    test::RunningProcess process({NORVANE_CLI_PATH, "encrypt", "-p", passwordFile, name});
    // Once the run holds the file (nobody else can read it), and a moment more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::ifstream(test::PathOf(name)).is_open() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!process.Signal(signal)) GTEST_SKIP() << "this system cannot press the key on a console";
    EXPECT_EQ(process.Wait(), 128 + signal);
    EXPECT_TRUE(test::ReadFile(name) == plain) << "the file was not restored";
}

INSTANTIATE_TEST_SUITE_P(CliOnWindows, CtrlKeys, ::testing::Values(SIGINT, SIGBREAK),
                         [](const auto& key) { return key.param == SIGINT ? "CtrlC" : "CtrlBreak"; });

}  // namespace
}  // namespace norvane
