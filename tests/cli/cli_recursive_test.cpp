// --recursive over a tree as people keep them: nested folders, a symbolic
// link to a file and one to a folder, a hard link, a FIFO and a file that
// cannot be opened; each regular file is transformed exactly once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_fixture.h"

namespace norvane {
namespace {

using test::ReadFile;
using Recursive = test::CliTest;

TEST_F(Recursive, EveryRegularFileOnceLinksSkipped) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path("tree/b/deep"));
    fs::create_directories(dir.Path("outside"));
    const std::map<std::string, std::string> files = {
        {"tree/a", "first"}, {"tree/b/deep/c", "third"}, {"tree/b/d", "second"}, {"tree/z", "last"}};
    for (const auto& [name, content] : files)
        File(name, content);
    const std::string outsideFile = File("outside/file", "not named"), outsideDir = dir.Path("outside");
    ASSERT_EQ(::symlink(outsideFile.c_str(), dir.Path("tree/b/link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink(outsideDir.c_str(), dir.Path("tree/link-to-folder").c_str()), 0);
    ASSERT_EQ(::link(dir.Path("tree/a").c_str(), dir.Path("tree/b/hard-a").c_str()), 0);
    ::mkfifo(dir.Path("tree/fifo").c_str(), 0600);
    const std::string locked = File("tree/locked", "nobody may write");
    ::chmod(locked.c_str(), 0000);

    const auto result = Shell("$CLI encrypt -r -p password tree");
    EXPECT_EQ(result.status, 1) << result.err;
    // In sorted order; the hard link is the file already done; the links and the FIFO are skipped.
    EXPECT_EQ(result.err,
              "norvane-cli: skipped tree/b/hard-a: another name of tree/a, which is transformed once\n"
              "norvane-cli: skipped tree/b/link-to-file: a symbolic link\n"
              "norvane-cli: skipped tree/fifo: not a regular file\n"
              "norvane-cli: skipped tree/link-to-folder: a symbolic link\n"
              "Encrypted - tree/a\n"
              "Encrypted - tree/b/d\n"
              "Encrypted - tree/b/deep/c\n"
              "norvane-cli: Cannot open file tree/locked: Permission denied\n"
              "Encrypted - tree/z\n"
              "4 files encrypted, 1 failed\n");
    for (const auto& [name, content] : files)
        EXPECT_EQ(ReadFile(dir.Path(name)), ViaApplication(content)) << name;
    EXPECT_EQ(ReadFile(outsideFile), "not named");

    // The same folder named twice, and a file inside it named again: still once each.
    const auto again = Shell("$CLI decrypt -r -q -p password tree tree/ tree/a");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "norvane-cli: skipped tree/b/hard-a: another name of tree/a, which is transformed once\n"
                         "norvane-cli: skipped tree/b/link-to-file: a symbolic link\n"
                         "norvane-cli: skipped tree/fifo: not a regular file\n"
                         "norvane-cli: skipped tree/link-to-folder: a symbolic link\n"
                         "norvane-cli: Cannot open file tree/locked: Permission denied\n");
    for (const auto& [name, content] : files)
        EXPECT_EQ(ReadFile(dir.Path(name)), content) << name;
    ::chmod(locked.c_str(), 0600);
    EXPECT_EQ(ReadFile(locked), "nobody may write");
}

// A folder without --recursive is an error for that operand only.
TEST_F(Recursive, AFolderNeedsRecursive) {
    ::mkdir(dir.Path("folder").c_str(), 0700);
    File("file", "content");
    const auto result = Shell("$CLI encrypt -p password folder file");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "norvane-cli: Cannot open file folder: Is a directory\nEncrypted - file\n");
}

}  // namespace
}  // namespace norvane
