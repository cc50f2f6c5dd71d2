// A folder held open: its files and subfolders are reached through it, never
// through a symbolic link, and it stays the folder it was when its path is
// taken elsewhere meanwhile.
#include "norvane/platform/folder.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>

#include "norvane/platform/exceptions.h"
#include "support/test_support.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;

// A symbolic link at `link` to `target`; false when the system makes none here.
bool MakeLink(const std::string& target, const std::string& link, bool folder) {
#ifdef _WIN32
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    return ::CreateSymbolicLinkW(test::PathOf(link).c_str(), test::PathOf(target).c_str(), flags) != 0;
#else
    (void)folder;
    return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

TEST(Folder, LinksBelowItAreNeverFollowed) {
    test::TempDir dir;
    fs::create_directories(test::PathOf(dir.Path("top/sub")));
    test::WriteFile(dir.Path("top/sub/file"), "inside");
    test::WriteFile(dir.Path("elsewhere"), "outside");
    if (!MakeLink(dir.Path("elsewhere"), dir.Path("top/file-link"), false) ||
        !MakeLink(dir.Path("top/sub"), dir.Path("top/sub-link"), true))
        GTEST_SKIP() << "this system makes no symbolic links here";

    const TFolder top(dir.Path("top"));
    // Wine makes links that its own file system then finds dangling: never
    // followed either, but not seen as links.
    const bool seenAsLinks = top.Examine("file-link").kind == TFolderEntry::TKind::Link;
#ifndef _WIN32
    EXPECT_TRUE(seenAsLinks);
#endif
    for (const char* link : {"file-link", "sub-link"}) {
        EXPECT_NE(top.Examine(link).kind, TFolderEntry::TKind::RegularFile) << link;
        EXPECT_NE(top.Examine(link).kind, TFolderEntry::TKind::Folder) << link;
    }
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
            if (seenAsLinks) {
                EXPECT_EQ(e.MessageWithReason(), std::string("Cannot open file ") + link + ": " + kLinkNotFollowedReason);
            }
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
