// Files move between systems: what norvane-cli encrypts here, norvane-cli.exe
// decrypts under Wine, and the reverse, for the key chain's vectors; password
// files from Windows editors give both the same key. Runs when
// NORVANE_WINDOWS_CLI names the Windows program (the Windows stage sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/cli_fixture.h"
#include "support/json.h"
#include "support/process.h"
#include "support/test_support.h"
#include "support/programs.h"

namespace norvane {
namespace {

// The vectors give the first 64 bytes of the key stream: a file of 64 zeros.
constexpr std::size_t kVectorBytes = 64;

TEST(CrossPlatform, FilesOfTheKeyChainVectorsMoveBothWays) {
    const char* windowsCli = std::getenv("NORVANE_WINDOWS_CLI");
    if (windowsCli == nullptr) GTEST_SKIP() << "NORVANE_WINDOWS_CLI is not set";
    const std::vector<std::string> linux{test::kCliPath}, windows{"wine", windowsCli};
    test::TempDir dir;
    const std::string zeros(kVectorBytes, '\0'), password = dir.Path("pw"), file = dir.Path("file");
    for (const auto& vector : test::LoadStringObjects("keychain.json")) {
        std::map<std::string, std::string> fields(vector.begin(), vector.end());
        test::WriteFile(password, test::HexToBytes(fields.at("password_hex")));
        for (const auto& [encrypter, decrypter] : {std::pair{linux, windows}, std::pair{windows, linux}}) {
            const std::string direction =
                fields.at("name") + (encrypter == linux ? ": Linux to Windows" : ": Windows to Linux");
            test::WriteFile(file, zeros);
            const auto run = [&](std::vector<std::string> tool, const std::string& command) {
                // One of the vectors is the empty password, taken only when asked for.
                tool.insert(tool.end(), {command, "--quiet", "--raw-password", "--empty-password", "--password-file",
                                         password, file});
                const auto result = test::RunProcess(tool);
                EXPECT_EQ(result.status, 0) << direction << " " << command << ": " << result.err;
            };
            run(encrypter, "encrypt");
            EXPECT_EQ(test::ReadFile(file), test::HexToBytes(fields.at("IB64"))) << direction;
            run(decrypter, "decrypt");
            EXPECT_EQ(test::ReadFile(file), zeros) << direction;
        }
    }
}

// Password files as Windows editors save them, made here: UTF-8 with its mark
// and UTF-16 with its mark give both tools the file that the plain UTF-8
// password file gives; UTF-16 saved without a mark is refused by both.
TEST(CrossPlatform, PasswordFilesOfWindowsEditorsGiveOneFileOnBothSystems) {
    const char* windowsCli = std::getenv("NORVANE_WINDOWS_CLI");
    if (windowsCli == nullptr) GTEST_SKIP() << "NORVANE_WINDOWS_CLI is not set";
    const std::vector<std::string> linux{test::kCliPath}, windows{"wine", windowsCli};
    test::TempDir dir;
    const std::string in = dir.Path("in"), out = dir.Path("out"), password = dir.Path("pw");
    test::WriteFile(in, test::PatternBytes(3000, 9));
    // "café€" and a line end: in UTF-8, and in UTF-16 as Unicode defines it for
    // U+0063 U+0061 U+0066 U+00E9 U+20AC.
    const std::string utf8 = "caf\xC3\xA9\xE2\x82\xAC\r\n";
    const std::string utf16(
        "\xFF\xFE"
        "c\0a\0f\0\xE9\0\xAC\x20\r\0\n\0",
        16);
    const auto encrypt = [&](std::vector<std::string> tool, const std::string& passwordBytes) {
        test::WriteFile(password, passwordBytes);
        std::filesystem::remove(out);
        tool.insert(tool.end(), {"encrypt", "--quiet", "--password-file", password, "-o", out, in});
        return test::RunProcess(tool);
    };
    ASSERT_EQ(encrypt(linux, utf8).status, 0);
    const std::string expected = test::ReadFile(out);
    for (const auto& tool : {linux, windows}) {
        const std::string system = tool == linux ? "Linux" : "Windows";
        for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16}) {
            const auto result = encrypt(tool, bytes);
            EXPECT_EQ(result.status, 0) << system << ": " << result.err;
            EXPECT_EQ(test::ReadFile(out), expected) << system;
        }
        const auto result = encrypt(tool, std::string("s\0e\0c\0r\0e\0t\0\r\0\n\0", 16));
        EXPECT_EQ(result.status, 1) << system;
        EXPECT_NE(result.err.find("looks like UTF-16 without a byte-order mark"), std::string::npos)
            << system << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << system;
    }
}

// A rewrite killed part-way on one system is recovered on the other, both
// ways and to both ends: the journal beside the file is found there (the
// file has another identity on the other system), every other command there
// refuses the file first, and the file comes out as the command's complete
// result or as it was, byte for byte. A file that comes from Windows comes
// with its folder copied (cp -a), as from a stick, so that Linux gives the
// copy an identity of its own too. The killed run is the held tool of its
// system, stopped at a byte and killed as SIGKILL (Linux) or with every Wine
// process (Windows) kills it.
TEST(CrossPlatform, AJournalMadeOnOneSystemIsRecoveredOnTheOther) {
    const char* windowsCli = std::getenv("NORVANE_WINDOWS_CLI");
    if (windowsCli == nullptr) GTEST_SKIP() << "NORVANE_WINDOWS_CLI is not set";
    const std::string windowsHeld =
        (std::filesystem::path(windowsCli).parent_path().parent_path() / "tests" / "norvane-cli-held.exe").string();
    const std::vector<std::string> linux{test::kCliPath}, windows{"wine", windowsCli};
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path("made"));
    const std::string password = dir.Path("pw"), file = dir.Path("made/file"), mark = dir.Path("held");
    test::WriteFile(password, "secret\n");
    const std::string plain = test::PatternBytes(5 * 256 * 1024 + 3, 41);
    test::WriteFile(file, plain);
    ASSERT_EQ(test::RunProcess({test::kCliPath, "encrypt", "--quiet", "--password-file", password, file}).status, 0);
    const std::string encrypted = test::ReadFile(file);
    const std::string stop = "NORVANE_TEST_STOP_AT=" + std::to_string(2 * 256 * 1024);
    for (const bool madeOnLinux : {true, false}) {
        for (const bool undo : {false, true}) {
            const std::string direction = std::string(madeOnLinux ? "Linux to Windows" : "Windows to Linux") +
                                          (undo ? ", undone" : ", finished");
            test::WriteFile(file, plain);
            std::filesystem::remove(mark);
            const std::string encrypt = " encrypt --quiet --password-file " + test::Quote(password) + " " + test::Quote(file);
            const std::string killed =
                madeOnLinux
                    ? stop + " " + test::Quote(test::kCliHeldPath) + encrypt + " & pid=$!; " +
                          "until ps -o stat= -p $pid | grep -q '^ *T'; do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; " +
                          "kill -KILL $pid; wait $pid; exit 0"
                    : stop + " NORVANE_TEST_HELD_MARK=" + test::Quote(mark) + " wine " + test::Quote(windowsHeld) +
                          encrypt + " & pid=$!; while [ ! -e " + test::Quote(mark) +
                          " ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done; wineserver -k; wait $pid; exit 0";
            ASSERT_EQ(test::RunProcess({"/bin/sh", "-c", killed}).status, 0) << direction;
            const std::string half = test::ReadFile(file);
            ASSERT_FALSE(half == plain) << direction;
            ASSERT_FALSE(half == encrypted) << direction;
            std::string there = file;
            if (!madeOnLinux) {
                std::filesystem::remove_all(dir.Path("moved"));
                ASSERT_EQ(test::RunProcess({"cp", "-a", dir.Path("made"), dir.Path("moved")}).status, 0);
                there = dir.Path("moved/file");
            }
            const std::vector<std::string>& other = madeOnLinux ? windows : linux;
            for (const char* command : {"encrypt", "decrypt", "check"}) {
                std::vector<std::string> refused = other;
                refused.push_back(command);
                if (std::string(command) != "check") refused.push_back("--force");
                refused.insert(refused.end(), {"--password-file", password, there});
                const auto result = test::RunProcess(refused);
                EXPECT_EQ(result.status, 1) << direction << " " << command << ": " << result.out << result.err;
                EXPECT_NE(result.err.find("a rewrite of it in place was stopped part-way"), std::string::npos)
                    << direction << " " << command << ": " << result.err;
                EXPECT_TRUE(test::ReadFile(there) == half) << direction << " " << command;
            }
            std::vector<std::string> recover = other;
            recover.insert(recover.end(), {"recover", "--password-file", password, there});
            if (undo) recover.push_back("--undo");
            const auto result = test::RunProcess(recover);
            EXPECT_EQ(result.status, 0) << direction << ": " << result.out << result.err;
            EXPECT_TRUE(test::ReadFile(there) == (undo ? plain : encrypted)) << direction;
            EXPECT_EQ(test::NewFilesLeftIn(std::filesystem::path(there).parent_path()), std::vector<std::string>{})
                << direction;
            std::filesystem::remove_all(dir.Path("made"));
            std::filesystem::create_directory(dir.Path("made"));
        }
    }
}

}  // namespace
}  // namespace norvane
