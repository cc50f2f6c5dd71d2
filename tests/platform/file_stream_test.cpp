// The file stream: exclusive and shared opening, positions, sizes.
#include "norvane/platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "norvane/platform/exceptions.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The tests open a temporary file in the stream's modes and check what each mode allows to others
// and to itself. Shared readers may hold one file together, each with its own position, while an
// exclusive holder keeps the others out until it is destroyed. A refused open raises EFOpenError
// and a refused create EFCreateError.
TEST(FileStream, ExclusiveOpenRefusesEveryOtherOpener) {
    test::TempDir dir;
    const std::string name = dir.Path("f");
    test::WriteFile(name, "0123456789");
    {
        TFileStream holder(name, TFileOpenMode::ReadWriteExclusive);
        EXPECT_THROW(TFileStream(name, TFileOpenMode::ReadWriteExclusive), EFOpenError);
        EXPECT_THROW(TFileStream(name, TFileOpenMode::ReadShared), EFOpenError);
        EXPECT_THROW(TFileStream(name, TFileOpenMode::CreateExclusive), EFCreateError);
    }
    EXPECT_EQ(test::ReadFile(name), "0123456789");  // the refused create cut nothing
}

TEST(FileStream, SharedReadersAndPositions) {
    test::TempDir dir;
    const std::string name = dir.Path("f");
    test::WriteFile(name, "0123456789");
    TFileStream a(name, TFileOpenMode::ReadShared);
    TFileStream b(name, TFileOpenMode::ReadShared);
    EXPECT_EQ(a.Size(), 10);
    char buffer[8] = {};
    a.SetPosition(7);
    // Only 10 - 7 = 3 bytes are left, and a short read returns their count without raising.
    EXPECT_EQ(a.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(a.Position(), 10);
    EXPECT_EQ(a.Read(buffer, 8), 0);  // the end of the data
    // The other stream still stands at 0; with a shared position it would read nothing here.
    EXPECT_EQ(b.Read(buffer, 2), 2);
    EXPECT_THROW(a.Write("x", 1), EWriteError);  // opened for reading only
}

// A reader never keeps the file's owner from removing or renaming it (a
// journal read by another program while the command that made it ends and
// removes it); it reads on from what it opened. Writing meanwhile stays
// refused.
TEST(FileStream, ASharedReaderLetsTheFileBeRemovedOrRenamed) {
    test::TempDir dir;
    const std::string name = dir.Path("journal"), moved = dir.Path("moved");
    test::WriteFile(name, "0123456789");
    TFileStream reader(name, TFileOpenMode::ReadShared);
    EXPECT_THROW(TFileStream(name, TFileOpenMode::ReadWriteExclusive), EFOpenError);
    std::error_code error;
    std::filesystem::rename(name, moved, error);
    EXPECT_FALSE(error) << error.message();
    std::filesystem::remove(moved, error);
    EXPECT_FALSE(error) << error.message();
    char buffer[4] = {};
    EXPECT_EQ(reader.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST(FileStream, CreateCutsAndWritesBeyondFourGigabytesOfPosition) {
    test::TempDir dir;
    const std::string name = dir.Path("f");
    test::WriteFile(name, "old contents");
    TFileStream file(name, TFileOpenMode::CreateExclusive);
    EXPECT_EQ(file.Size(), 0);
    // This is 4294967299. A position cut to 32 bits would become 3, and the size after the write
    // would be 4.
    const std::int64_t far = (std::int64_t{1} << 32) + 3;  // sparse
    file.SetPosition(far);
    EXPECT_EQ(file.Write("z", 1), 1);
    EXPECT_EQ(file.Size(), far + 1);
    file.SetPosition(far);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'z');
    file.SetSize(2);
    EXPECT_EQ(file.Size(), 2);
}

TEST(FileStream, ReadOnlyBitsRefuseWritingEvenForRoot) {
    test::TempDir dir;
    const std::string name = dir.Path("f");
    test::WriteFile(name, "x");
    ::chmod(name.c_str(), 0444);
    // Root may normally write to a file of mode 0444, so for root the refusal has to come from the
    // stream itself.
    EXPECT_THROW(TFileStream(name, TFileOpenMode::ReadWriteExclusive), EFOpenError);
    EXPECT_THROW(TFileStream(name, TFileOpenMode::CreateExclusive), EFCreateError);
    EXPECT_NO_THROW(TFileStream(name, TFileOpenMode::ReadShared));
}

}  // namespace
}  // namespace norvane
