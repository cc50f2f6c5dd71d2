// The file rules as Windows applies them: a file another handle holds is not
// rewritten, names equal regardless of case (or naming the same file) are in
// place, and names beyond ASCII reach the system whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "norvane/app/session.h"
#include "norvane/platform/exceptions.h"
#include "norvane/platform/file_stream.h"
#include "platform/windows/system.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// A handle on a file as another program would hold it, closed when it goes.
class TOtherHandle {
public:
    TOtherHandle(const std::string& name, DWORD access, DWORD share)
        : FHandle(::CreateFileW(windows::Wide(name).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~TOtherHandle() {
        if (FHandle != INVALID_HANDLE_VALUE) ::CloseHandle(FHandle);
    }
    TOtherHandle(const TOtherHandle&) = delete;
    TOtherHandle& operator=(const TOtherHandle&) = delete;
    bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }

private:
    HANDLE FHandle;
};

class WindowsFileRules : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string plain = test::PatternBytes(5000);
    std::string File(const std::string& name) {
        const std::string path = dir.Path(name);
        test::WriteFile(path, plain);
        return path;
    }
};

TEST_F(WindowsFileRules, AFileAnotherHandleHoldsIsNeverRewritten) {
    struct Holder {
        const char* label;
        DWORD access, share;
    };
    // Rewriting shares the file with nobody: even a reader that lets everyone
    // in keeps it out. Reading lets other readers in, but no writer.
    const Holder holders[] = {
        {"a reader sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"a writer sharing everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"a reader sharing nothing", GENERIC_READ, 0},
    };
    TSession session("secret");
    for (const Holder& holder : holders) {
        const std::string name = File("held.txt");
        {
            const TOtherHandle other(name, holder.access, holder.share);
            ASSERT_TRUE(other.IsOpen()) << holder.label;
            try {
                session.TransformInPlace(name, actEncipher);
                ADD_FAILURE() << holder.label << ": rewritten";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), "Cannot open file " + name) << holder.label;
                EXPECT_EQ(e.Reason(), kFileInUseReason) << holder.label;
            }
        }
        EXPECT_EQ(test::ReadFile(name), plain) << holder.label;
    }
}

TEST_F(WindowsFileRules, AFolderIsNamedForWhatItIs) {
    std::filesystem::create_directory(test::PathOf(dir.Path("folder")));
    for (TFileOpenMode mode : {TFileOpenMode::ReadShared, TFileOpenMode::ReadWriteExclusive}) {
        try {
            TFileStream(dir.Path("folder"), mode);
            ADD_FAILURE() << "a folder was opened as a file";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Reason(), kFolderReason);
        }
    }
}

TEST_F(WindowsFileRules, ReadingKeepsWritersOutAndLetsReadersIn) {
    const std::string name = File("source.txt");
    {
        const TOtherHandle writer(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_THROW(TFileStream(name, TFileOpenMode::ReadShared), EFOpenError);
    }
    const TFileStream reader(name, TFileOpenMode::ReadShared);
    EXPECT_TRUE(TOtherHandle(name, GENERIC_READ, FILE_SHARE_READ).IsOpen());
    EXPECT_FALSE(TOtherHandle(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).IsOpen());
}

TEST_F(WindowsFileRules, NamesEqualRegardlessOfCaseOrNamingTheSameFileAreInPlace) {
    const std::string source = File("A.TXT");
    std::vector<std::string> log;
    test::TRecordingProtection protection(&log);
    std::string expected = plain;
    const std::string root = dir.Root().string();
    for (const std::string& destination : {dir.Path("a.txt"), dir.Path("A.txt"), root + "/a.TXT"}) {
        protection.ProcessFile(source, destination, actEncipher);
        expected = test::RecordingTransform(expected);
        EXPECT_EQ(test::ReadFile(source), expected) << destination;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);
}

// A write the system refuses says why, as the system says it: not always a full disk.
TEST_F(WindowsFileRules, AFailedWriteGivesTheSystemsReason) {
    const std::string name = File("read.txt");
    TFileStream stream(
        ::CreateFileW(windows::Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        name);
    try {
        stream.Write("x", 1);
        ADD_FAILURE() << "written through a handle opened for reading";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file " + name + ": " + windows::Reason(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(test::ReadFile(name), plain);
}

TEST_F(WindowsFileRules, NamesBeyondAsciiWorkWhole) {
    const std::string leaf = "caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC.txt";  // "café € 日本.txt"
    const std::string name = File(leaf);
    TSession session("secret");
    session.TransformInPlace(name, actEncipher);
    EXPECT_NE(test::ReadFile(name), plain);
    session.TransformInPlace(name, actDecipher);
    EXPECT_EQ(test::ReadFile(name), plain);
    // The folder holds that one name, spelled as given.
    const std::u8string listed = std::filesystem::directory_iterator(dir.Root())->path().filename().u8string();
    EXPECT_EQ(std::string(listed.begin(), listed.end()), leaf);
}

}  // namespace
}  // namespace norvane
