// --recursive over a tree as people keep them: nested folders, a symbolic
// link to a file and one to a folder, a hard link, a FIFO and a file that
// cannot be opened; each regular file is transformed exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/cli_fixture.h"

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

// A chain of folders "d", each in the one before, below `root`, made and
// read through descriptors: its names grow longer than a path may be. The
// first level and every `every`th hold a file "f" with its level's number;
// the last one a file "bottom".
class DeepTree {
public:
    DeepTree(const std::string& root, std::size_t depth, std::size_t every = 1) : FRoot(root), FDepth(depth) {
        int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t level = 0; level <= depth && folder >= 0; ++level) {
            if (level % every == 0 || level == depth) Put(folder, level == depth ? "bottom" : "f", Content(level));
            if (level == depth) break;
            const int below =
                ::mkdirat(folder, "d", 0700) == 0 ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            ::close(folder);
            folder = below;
        }
        if (folder >= 0) ::close(folder);
    }
    // Taken apart from the top: the chain below moves up a level at a time.
    ~DeepTree() {
        const int top = ::open(FRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (;;) {
            ::unlinkat(top, "f", 0);
            ::unlinkat(top, "bottom", 0);
            const int d = ::openat(top, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (d < 0) break;
            const bool deeper = ::renameat(d, "d", top, "next") == 0;
            ::close(d);
            ::unlinkat(top, "f", 0);
            ::unlinkat(top, "d/f", 0);
            ::unlinkat(top, "d/bottom", 0);
            ::unlinkat(top, "d", AT_REMOVEDIR);
            if (!deeper || ::renameat(top, "next", top, "d") != 0) break;
        }
        ::close(top);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    static std::string Content(std::size_t level) { return "the file at level " + std::to_string(level) + "\n"; }
    // The file of the level, as it is now.
    std::string Read(std::size_t level) const {
        int folder = ::open(FRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t i = 0; i < level && folder >= 0; ++i) {
            const int below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = below;
        }
        std::string content;
        const int file = folder < 0 ? -1 : ::openat(folder, level == FDepth ? "bottom" : "f", O_RDONLY | O_CLOEXEC);
        char buffer[256];
        for (ssize_t n; file >= 0 && (n = ::read(file, buffer, sizeof buffer)) > 0;)
            content.append(buffer, static_cast<std::size_t>(n));
        if (file >= 0) ::close(file);
        if (folder >= 0) ::close(folder);
        return content;
    }
    // The name the walk gives the folder of a level below the root named `shown`.
    static std::string FolderName(const std::string& shown, std::size_t level) {
        std::string name = shown;
        for (std::size_t i = 0; i < level; ++i)
            name += "/d";
        return name;
    }

private:
    static void Put(int folder, const char* name, const std::string& content) {
        const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0) return;
        const bool written = ::write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(file);
        EXPECT_TRUE(written);
    }

    std::string FRoot;
    std::size_t FDepth;
};

// A tree far deeper than a walk that recursed once per level survives on a
// small stack (256 KiB here), and names longer than a path may be: every
// file is transformed, the deepest too.
TEST_F(Recursive, ATreeDeeperThanARecursionWouldSurvive) {
    const std::size_t depth = 3000;
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < depth + 100)
        GTEST_SKIP() << "the open-file limit cannot be raised to hold " << depth << " folders open";
    ::mkdir(dir.Path("tree").c_str(), 0700);
    const DeepTree tree(dir.Path("tree"), depth, 1000);
    ASSERT_EQ(tree.Read(depth), DeepTree::Content(depth));

    const auto result = Shell("ulimit -s 256 && ulimit -Sn \"$(ulimit -Hn)\" && $CLI encrypt -r -q -p password tree");
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 2000);
    EXPECT_EQ(result.err, "");
    for (const std::size_t level : {std::size_t{0}, std::size_t{1000}, std::size_t{2000}, depth})
        EXPECT_EQ(tree.Read(level), ViaApplication(DeepTree::Content(level))) << "level " << level;
}

// Deeper than the open-file limit lets the walk hold its folders open: the
// folder where it stops is named with the reason, the run ends with a
// failure, and the files above it are transformed as any others.
TEST_F(Recursive, ATreeDeeperThanTheOpenFileLimitIsSaidToBe) {
    const std::size_t depth = 200, limit = 64;
    ::mkdir(dir.Path("tree").c_str(), 0700);
    const DeepTree tree(dir.Path("tree"), depth);

    const auto result = Shell("ulimit -n " + std::to_string(limit) + " && $CLI encrypt -r -p password tree");
    EXPECT_EQ(result.status, 1);
    const std::string said = "norvane-cli: Cannot open directory ";
    const std::size_t at = result.err.find(said);
    ASSERT_NE(at, std::string::npos) << result.err;
    const std::size_t colon = result.err.find(": ", at + said.size());
    const std::string folder = result.err.substr(at + said.size(), colon - at - said.size());
    // The level of the folder named, from its name.
    const std::size_t cut = (folder.size() - std::string("tree").size()) / 2;
    ASSERT_EQ(folder, DeepTree::FolderName("tree", cut));
    ASSERT_GT(cut, 0u);
    ASSERT_LT(cut, depth);
    const std::string line = said + folder + ": too deep for the open-file limit (ulimit -n " + std::to_string(limit) +
                             "): the walk holds each of the " + std::to_string(cut) + " folders above it open\n";
    EXPECT_EQ(result.err.substr(at, line.size()), line);
    EXPECT_NE(result.err.find(std::to_string(cut) + " files encrypted, 1 failed\n"), std::string::npos) << result.err;
    for (std::size_t level = 0; level <= depth; ++level) {
        const std::string content = DeepTree::Content(level);
        EXPECT_EQ(tree.Read(level), level < cut ? ViaApplication(content) : content) << "level " << level;
    }
}

}  // namespace
}  // namespace norvane
