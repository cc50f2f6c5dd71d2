// Files move between systems: what norvane-cli encrypts here, norvane-cli.exe
// decrypts under Wine, and the reverse, for the key chain's vectors. Runs when
// NORVANE_WINDOWS_CLI names the Windows program (the Windows stage sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/json.h"
#include "support/process.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The vectors give the first 64 bytes of the key stream: a file of 64 zeros.
constexpr std::size_t kVectorBytes = 64;

TEST(CrossPlatform, FilesOfTheKeyChainVectorsMoveBothWays) {
    const char* windowsCli = std::getenv("NORVANE_WINDOWS_CLI");
    if (windowsCli == nullptr) GTEST_SKIP() << "NORVANE_WINDOWS_CLI is not set";
    const std::vector<std::string> linux{NORVANE_CLI_PATH}, windows{"wine", windowsCli};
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
                tool.insert(tool.end(), {command, "--quiet", "--raw-password", "--password-file", password, file});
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

}  // namespace
}  // namespace norvane
