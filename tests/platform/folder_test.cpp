// A folder held open: its files and subfolders are reached through it, never
// through a symbolic link, and it stays the folder it was when its path is
// taken elsewhere meanwhile.
#include "platform/folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/exceptions.h"
#include "support/test_support.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;

TEST(Folder, LinksBelowItAreNeverFollowed) {
    test::TempDir dir;
    fs::create_directories(test::PathOf(dir.Path("top/sub")));
    test::WriteFile(dir.Path("top/sub/file"), "inside");
    test::WriteFile(dir.Path("elsewhere"), "outside");
    std::error_code error;
    fs::create_symlink(test::PathOf(dir.Path("elsewhere")), test::PathOf(dir.Path("top/file-link")), error);
    if (!error) fs::create_directory_symlink(test::PathOf(dir.Path("top/sub")), test::PathOf(dir.Path("top/sub-link")), error);
    if (error) GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();

    const TFolder top(dir.Path("top"));
    EXPECT_EQ(top.Examine("file-link").kind, TFolderEntry::TKind::Link);
    EXPECT_EQ(top.Examine("sub-link").kind, TFolderEntry::TKind::Link);
    const TFolder sub(top, "sub", "top/sub");
    TFileStream file(sub, "file", TFileOpenMode::ReadShared, "top/sub/file");
    EXPECT_EQ(file.Size(), 6);
    EXPECT_EQ(top.IdentityOf("sub"), sub.Identity());

    for (const char* link : {"file-link", "sub-link"}) {
        try {
            if (std::string(link) == "sub-link")
                TFolder(top, link, link);
            else
                TFileStream(top, link, TFileOpenMode::ReadWriteExclusive, link);
            ADD_FAILURE() << link << " was followed";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.MessageWithReason(), std::string("Cannot open file ") + link + ": " + kLinkNotFollowedReason);
        }
    }
    EXPECT_EQ(test::ReadFile(dir.Path("elsewhere")), "outside");
}

#ifndef _WIN32
// On POSIX a held folder stays itself when its path now leads elsewhere
// (Windows does not let a held folder be renamed at all).
TEST(Folder, AHeldFolderStaysItselfWhenItsNameMoves) {
    test::TempDir dir;
    fs::create_directories(dir.Path("a"));
    test::WriteFile(dir.Path("a/file"), "in a");
    const TFolder held(dir.Path("a"));
    fs::rename(dir.Path("a"), dir.Path("moved"));
    fs::create_directories(dir.Path("a"));
    test::WriteFile(dir.Path("a/file"), "a newcomer");
    TFileStream file(held, "file", TFileOpenMode::ReadShared, "a/file");
    EXPECT_EQ(file.Size(), 4);
    EXPECT_EQ(*file.CurrentName(), dir.Path("moved/file"));
}
#endif

}  // namespace
}  // namespace norvane
