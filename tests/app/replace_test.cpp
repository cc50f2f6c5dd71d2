// A result that replaces a file as a whole: what may be replaced, what is
// refused before any work, what the new file keeps, and files put in place of
// the source or the destination while the command runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "norvane/app/file_replace.h"
#include "norvane/app/session.h"
#include "norvane/platform/file_stream.h"
#include "support/special_files.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Runs an action at the first progress report, as another process might.
class TMeanwhile : public TFileCommandObserver {
public:
    explicit TMeanwhile(std::function<void()> action) : FAction(std::move(action)) {}
    bool Progress(std::int64_t, std::int64_t) override {
        if (FAction) std::exchange(FAction, nullptr)();
        return true;
    }

private:
    std::function<void()> FAction;
};

class Replace : public ::testing::Test {
protected:
    TSession session{"replace"};
    test::TempDir dir;
    const std::string content = test::PatternBytes(3 * kFileCommandChunk + 5, 31);
    const std::string source = File("source", content);

    std::string File(const std::string& name, const std::string& bytes) {
        test::WriteFile(dir.Path(name), bytes);
        return dir.Path(name);
    }
    std::string Encrypted(const std::string& bytes) {
        const std::string name = File("expected", bytes);
        session.TransformInPlace(name, actEncipher);
        return test::ReadFile(name);
    }
    // No temporary file is left in the folder.
    void ExpectNoTemporaryFile() {
        EXPECT_EQ(test::NewFilesLeftIn(dir.Root()), std::vector<std::string>{});
    }
    // The message of the failure the command raises, or "" for success.
    std::string Failure(const std::function<void()>& command) {
        try {
            command();
        } catch (const Exception& e) {
            return e.MessageWithReason();
        }
        return "";
    }
};

TEST_F(Replace, WhatIsNotARegularFileIsRefusedBeforeAnyWork) {
    std::vector<std::string> names = test::MakeSpecialFiles(dir);
    ASSERT_EQ(::symlink(dir.Path("folder").c_str(), dir.Path("to-folder").c_str()), 0);
    names.push_back(dir.Path("to-folder"));

    for (const std::string& name : names) {
        struct stat before {};
        ASSERT_EQ(::lstat(name.c_str(), &before), 0);
        const std::string failure = Failure([&] {
            TransformFileReplacing(source, name, TReplaceTarget::OtherFile, session.CommandOrder(), actEncipher);
        });
        const std::string reason = name == dir.Path("folder") ? "Is a directory" : "not a regular file";
        EXPECT_TRUE(failure == "Cannot create file " + name + ": not a regular file" ||
                    failure == "Cannot create file " + name + ": " + reason)
            << failure;
        struct stat after {};
        ASSERT_EQ(::lstat(name.c_str(), &after), 0) << name;
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
    }
    EXPECT_EQ(test::ReadFile(source), content);
    ExpectNoTemporaryFile();
}

TEST_F(Replace, ARegularFileIsReplacedAndThroughALinkTheLinkStays) {
    const std::string target = File("target", "old contents");
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(::symlink(target.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(TransformFileReplacing(source, dir.Path("link"), TReplaceTarget::OtherFile, session.CommandOrder(),
                                     actEncipher),
              TFileCommandResult::Completed);
    struct stat link {
    }, replaced{};
    ASSERT_EQ(::lstat(dir.Path("link").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    EXPECT_TRUE(test::ReadFile(target) == Encrypted(content));
    EXPECT_EQ(test::ReadFile(source), content);
}

TEST_F(Replace, ANewFileIsNeverPutOverOne) {
    const std::string existing = File("existing", "keep");
    EXPECT_EQ(Failure([&] {
                  TransformFileReplacing(source, existing, TReplaceTarget::NewFile, session.CommandOrder(),
                                         actEncipher);
              }),
              "Cannot create file " + existing + ": File exists");
    EXPECT_EQ(test::ReadFile(existing), "keep");

    // One that appears while the command runs is not replaced either.
    const std::string appearing = dir.Path("appearing");
    TMeanwhile putThere([&] { test::WriteFile(appearing, "theirs"); });
    EXPECT_NE(Failure([&] {
                  TransformFileReplacing(source, appearing, TReplaceTarget::NewFile, session.CommandOrder(),
                                         actEncipher, &putThere);
              }),
              "");
    EXPECT_EQ(test::ReadFile(appearing), "theirs");
    ExpectNoTemporaryFile();
}

TEST_F(Replace, ADestinationAnotherRunHoldsIsRefused) {
    const std::string held = File("held", "theirs");
    TFileStream holder(held, TFileOpenMode::ReadWriteExclusive);
    EXPECT_EQ(Failure([&] {
                  TransformFileReplacing(source, held, TReplaceTarget::OtherFile, session.CommandOrder(), actEncipher);
              }),
              "Cannot create file " + held + ": The file is in use by another program");
    EXPECT_EQ(test::ReadFile(held), "theirs");
}

// Another file renamed over the name during the run is left alone, in all
// three ways of writing the result; in place, the file that was rewritten is
// restored wherever it went.
TEST_F(Replace, AFilePutInPlaceDuringTheRunIsLeftAlone) {
    struct Case {
        const char* label;
        std::function<void(TFileCommandObserver*)> run;
        std::string name;
    };
    const std::string destination = File("destination", "old");
    const Case cases[] = {
        {"in place", [&](TFileCommandObserver* o) { session.TransformInPlace(source, actEncipher, o); }, source},
        {"atomic",
         [&](TFileCommandObserver* o) {
             session.TransformReplacing(source, source, TReplaceTarget::Source, actEncipher, o);
         },
         source},
        {"to another file",
         [&](TFileCommandObserver* o) {
             session.TransformReplacing(source, destination, TReplaceTarget::OtherFile, actEncipher, o);
         },
         destination},
    };
    for (const Case& c : cases) {
        const std::string original = test::ReadFile(c.name);
        const std::string newer = File("newer", "the newer version");
        TMeanwhile renameOver([&] {
            ASSERT_EQ(::rename(c.name.c_str(), dir.Path("moved").c_str()), 0);
            ASSERT_EQ(::rename(newer.c_str(), c.name.c_str()), 0);
        });
        const std::string failure = Failure([&] { c.run(&renameOver); });
        EXPECT_NE(failure.find("put in its place"), std::string::npos) << c.label << ": " << failure;
        if (std::string(c.label) == "in place") {
            EXPECT_NE(failure.find("The file that was rewritten was restored; it is now named " + dir.Path("moved") + "."),
                      std::string::npos)
                << failure;
        }
        EXPECT_EQ(test::ReadFile(c.name), "the newer version") << c.label;
        EXPECT_TRUE(test::ReadFile(dir.Path("moved")) == original) << c.label;
        ASSERT_EQ(::rename(dir.Path("moved").c_str(), c.name.c_str()), 0);
    }
    ExpectNoTemporaryFile();
}

// The file deleted while it is rewritten in place: it is restored all the
// same, and the message says it has no name any more.
TEST_F(Replace, AFileDeletedDuringTheRunIsSaidToHaveNoName) {
    TMeanwhile remove([&] { ASSERT_EQ(::unlink(source.c_str()), 0); });
    const std::string failure = Failure([&] { session.TransformInPlace(source, actEncipher, &remove); });
    EXPECT_EQ(failure, "Cannot write file " + source +
                           ": it was renamed or deleted while it was rewritten. The file that was rewritten was "
                           "restored, but it has no name any more.");
}

// What an atomic replacement keeps: the permission bits, not the set-user-ID,
// set-group-ID and sticky bits (a rewritten file is no longer what they were given to).
TEST_F(Replace, AtomicKeepsThePermissionBitsAndDropsTheSpecialOnes) {
    for (const mode_t mode : {0600u, 0644u, 0755u, 04755u, 02750u, 01777u}) {
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        session.TransformReplacing(source, source, TReplaceTarget::Source, actEncipher);
        struct stat info {};
        ASSERT_EQ(::stat(source.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode & 0777) << std::oct << mode;
        EXPECT_EQ(info.st_uid, ::getuid());
    }
}

// A new file that a run killed outright left under a hidden name is removed
// by the next replacement in its folder; what only looks like one is not: a
// name of another pattern, a file others may read, one with a second name,
// one that a run still holds.
TEST_F(Replace, OnlyANewFileThatAKilledRunLeftIsRemoved) {
    struct Case {
        const char* leaf;
        mode_t mode;
        bool removed;
    };
    const Case cases[] = {
        {".norvane-a1B2c3", 0600, true},   {".norvane-a1B2c", 0600, false},  {".norvane-a1B2c3d", 0600, false},
        {".norvane-a1-2c3", 0600, false},  {"norvane-a1B2c3", 0600, false},  {".norvane-d4E5f6", 0644, false},
        {".norvane-g7H8i9", 0400, false},
    };
    for (const Case& c : cases) {
        File(c.leaf, "a whole result");
        ASSERT_EQ(::chmod(dir.Path(c.leaf).c_str(), c.mode), 0);
    }
    const std::string twoNames = File(".norvane-j0K1l2", "a whole result");
    ::chmod(twoNames.c_str(), 0600);
    ASSERT_EQ(::link(twoNames.c_str(), dir.Path("second name").c_str()), 0);
    const std::string held = File(".norvane-m3N4o5", "a result being written");
    ::chmod(held.c_str(), 0600);
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    session.TransformReplacing(source, source, TReplaceTarget::Source, actEncipher);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.Path(c.leaf)), !c.removed) << c.leaf << " " << std::oct << c.mode;
    EXPECT_TRUE(std::filesystem::exists(twoNames));
    EXPECT_EQ(test::ReadFile(held), "a result being written");
    ::close(holder);
}

// A link whose target's full name is longer than the system's path limit is
// refused, never replaced by a file.
TEST_F(Replace, AtomicThroughALinkThatCannotBeFollowedKeepsTheLink) {
    // Folders nested beyond PATH_MAX, made one step at a time from inside.
    const std::string component(200, 'd');
    const int top = ::open(dir.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    int folder = ::dup(top);
    std::string relative;
    for (int depth = 0; depth < 24; ++depth) {
        ASSERT_EQ(::mkdirat(folder, component.c_str(), 0700), 0);
        const int next = ::openat(folder, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        relative += component + "/";
    }
    const int file = ::openat(folder, "deep", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);
    ::close(folder);
    ASSERT_GT(dir.Root().string().size() + relative.size(), static_cast<std::size_t>(PATH_MAX));
    // A symbolic link may hold at most PATH_MAX - 1 bytes: it leads half way, a second link the rest.
    const std::string half = relative.substr(0, 12 * (component.size() + 1));
    ASSERT_EQ(::symlinkat(half.c_str(), top, "half"), 0);
    ASSERT_EQ(::symlinkat((dir.Path("half") + "/" + relative.substr(half.size()) + "deep").c_str(), top, "link"), 0);
    ::close(top);

    const std::string link = dir.Path("link");
    const std::string failure =
        Failure([&] { session.TransformReplacing(link, link, TReplaceTarget::Source, actEncipher); });
    EXPECT_NE(failure.find("cannot be followed"), std::string::npos) << failure;
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::ReadFile(link), "deep");
    ExpectNoTemporaryFile();
}

}  // namespace
}  // namespace norvane
