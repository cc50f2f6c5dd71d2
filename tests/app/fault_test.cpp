// Files that change under a file command: shrinking or growing streams, a
// real file cut by another process, and a file size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/session.h"
#include "support/process.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// A memory stream that, after a number of writes, is cut or grows as if
// another process did it.
class TChangingStream : public TMemoryStream {
public:
    int writesBeforeChange = 2;
    std::int64_t newSize = 0;
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t done = TMemoryStream::Write(buffer, count);
        if (--writesBeforeChange == 0) {
            const std::int64_t position = Position();
            if (newSize > Size()) {
                SetPosition(Size());
                const std::string extra(static_cast<std::size_t>(newSize - Size()), 'G');
                TMemoryStream::Write(extra.data(), static_cast<std::int64_t>(extra.size()));
            } else {
                SetSize(newSize);
            }
            SetPosition(position);
        }
        return done;
    }
    std::string Bytes() {
        return std::string(reinterpret_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
    }
};

class Faults : public ::testing::Test {
protected:
    TSession session{"faults"};
    test::TempDir dir;
    std::array<TCipherManager*, 4> Order() { return session.CommandOrder(); }
    const std::string content = test::PatternBytes(4 * kFileCommandChunk, 21);
};

TEST_F(Faults, AStreamThatShrinksOrGrowsIsAFailureAndRestored) {
    struct Case {
        const char* label;
        std::int64_t newSize;
    };
    for (const Case& c :
         {Case{"cut behind the writer", kFileCommandChunk + 100},
          Case{"cut ahead of the writer", 3 * kFileCommandChunk}, Case{"grows", 5 * kFileCommandChunk}}) {
        TChangingStream stream;
        stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
        stream.newSize = c.newSize;
        try {
            TransformStreamInPlace(stream, "changing", Order(), actEncipher);
            ADD_FAILURE() << c.label << ": reported success";
        } catch (const EFileCommandError& e) {
            EXPECT_NE(e.Message().find("size changed"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("left unchanged"), std::string::npos) << e.Message();
        }
        // Never extended or cut by the command; what remains of the old bytes is as it was.
        EXPECT_EQ(stream.Size(), c.newSize) << c.label;
        const std::string bytes = stream.Bytes();
        const std::size_t common = std::min(bytes.size(), content.size());
        EXPECT_TRUE(bytes.compare(0, common, content, 0, common) == 0) << c.label;
    }
}

TEST_F(Faults, AFileCutByAnotherProcessIsReportedAndNeverExtended) {
    const std::string name = dir.Path("cut");
    const std::string large = test::PatternBytes(48 << 20, 22);
    test::WriteFile(name, large);
    test::WriteFile(dir.Path("pw"), "faults");
    test::RunningProcess process({NORVANE_CLI_PATH, "encrypt", "--password-file", dir.Path("pw"), name});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string head(4096, '\0');
    do {
        std::ifstream(name, std::ios::binary).read(head.data(), 4096);
    } while (head == large.substr(0, 4096) && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(::truncate(name.c_str(), 1 << 20), 0);
    EXPECT_EQ(process.Wait(), 1);
    const std::string after = test::ReadFile(name);
    EXPECT_EQ(after.size(), std::size_t{1} << 20);
    EXPECT_TRUE(after == large.substr(0, 1 << 20));
}

TEST_F(Faults, AFileSizeLimitFailsAReplacementAndKeepsTheOriginal) {
    const std::string name = dir.Path("limited");
    test::WriteFile(name, content);
    test::WriteFile(dir.Path("pw"), "faults");
    // The new file may not grow past 64 KiB (ulimit counts 1024-byte blocks).
    const auto result =
        test::RunProcess({"/bin/sh", "-c",
                          std::string("ulimit -f 64 && exec '") + NORVANE_CLI_PATH +
                              "' encrypt --atomic --password-file '" + dir.Path("pw") + "' '" + name + "'"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Cannot write file"), std::string::npos) << result.err;
    EXPECT_TRUE(test::ReadFile(name) == content);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        EXPECT_EQ(entry.path().filename().string().rfind(".norvane-", 0), std::string::npos);
}

}  // namespace
}  // namespace norvane
