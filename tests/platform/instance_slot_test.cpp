// Instance slots: each run at the same time takes the lowest free number, a
// slot let go is taken again, and a runtime folder that is not the user's
// alone gives no slots at all. The channel between runs, found in the same
// folder: a later start reaches the run that listens, and learns its answer.
#include "platform/instance_slot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_channel.h"

#include "support/test_support.h"

namespace norvane {
namespace {

// XDG_RUNTIME_DIR set for the test's time, and put back after it.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& folder) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOld = old;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (FOld)
            ::setenv("XDG_RUNTIME_DIR", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> FOld;
};

TEST(InstanceSlot, RunsTakeTheLowestFreeNumber) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0700), 0);
    const RuntimeFolder folder(dir.Root().string());
    auto first = std::make_unique<TInstanceSlot>("slots", 3);
    auto second = std::make_unique<TInstanceSlot>("slots", 3);
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(second->Number(), 1);
    EXPECT_EQ(TInstanceSlot("other", 3).Number(), 0) << "another program's slots are its own";
    first.reset();
    EXPECT_EQ(TInstanceSlot("slots", 3).Number(), 0) << "the first run ended: its slot is free";
    const TInstanceSlot third("slots", 3), fourth("slots", 3);
    EXPECT_EQ(third.Number(), 0);
    EXPECT_EQ(fourth.Number(), 2);
    EXPECT_EQ(TInstanceSlot("slots", 3).Number(), 0) << "every slot taken";
}

TEST(InstanceSlot, NoSlotsWithoutAPrivateRuntimeFolder) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0777), 0);
    for (const std::string& place : {dir.Root().string(), std::string("relative"), std::string()}) {
        const RuntimeFolder folder(place);
        const TInstanceSlot first("slots", 3), second("slots", 3);
        EXPECT_EQ(first.Number(), 0) << place;
        EXPECT_EQ(second.Number(), 0) << place;
    }
    EXPECT_EQ(::access(dir.Path("slots.instance-0.lock").c_str(), F_OK), -1) << "nothing written there";
}

// A listener that takes the messages that begin with "take" and keeps every one.
struct Listened {
    std::mutex mutex;
    std::vector<std::string> messages;
    std::unique_ptr<TInstanceListener> Listen(const std::string& program) {
        return std::make_unique<TInstanceListener>(program, [this](const std::string& message) {
            const std::lock_guard lock(mutex);
            messages.push_back(message);
            return message.starts_with("take");
        });
    }
};

TEST(InstanceChannel, ALaterStartReachesTheRunThatListensAndLearnsItsAnswer) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0700), 0);
    const RuntimeFolder folder(dir.Root().string());
    EXPECT_FALSE(SendToRunningInstance("runs", "take this")) << "no run listens";
    Listened first, second;
    auto listener = first.Listen("runs");
    ASSERT_TRUE(listener->Listening());
    EXPECT_FALSE(second.Listen("runs")->Listening()) << "the first run listens already";
    struct stat info {};
    ASSERT_EQ(::lstat(dir.Path("runs.queue").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << "the user's alone";

    const std::string withZeros = std::string("take\0/a b\0/c", 12) + std::string(1, '\0');
    EXPECT_TRUE(SendToRunningInstance("runs", withZeros));
    EXPECT_FALSE(SendToRunningInstance("runs", "leave this"));
    EXPECT_FALSE(SendToRunningInstance("other", "take this")) << "another program's run";
    EXPECT_EQ(first.messages, (std::vector<std::string>{withZeros, "leave this"}));
    EXPECT_TRUE(second.messages.empty());

    listener.reset();
    EXPECT_EQ(::access(dir.Path("runs.queue").c_str(), F_OK), -1) << "the run that ended took its socket away";
    EXPECT_FALSE(SendToRunningInstance("runs", "take this"));
    auto next = second.Listen("runs");
    EXPECT_TRUE(next->Listening()) << "a later run listens once the first ended";
    EXPECT_TRUE(SendToRunningInstance("runs", "take that"));
    EXPECT_EQ(second.messages, std::vector<std::string>{"take that"});
}

// A run that was killed left its socket: no one answers there, and the next run listens in its place.
TEST(InstanceChannel, ASocketLeftByAKilledRunIsTakenOver) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0700), 0);
    const RuntimeFolder folder(dir.Root().string());
    const std::string path = dir.Path("runs.queue");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(left);  // bound and never listened on, as after a kill
    EXPECT_FALSE(SendToRunningInstance("runs", "take this"));
    Listened run;
    const auto listener = run.Listen("runs");
    EXPECT_TRUE(listener->Listening());
    EXPECT_TRUE(SendToRunningInstance("runs", "take this"));
}

TEST(InstanceChannel, NoChannelWithoutAPrivateRuntimeFolder) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0777), 0);
    for (const std::string& place : {dir.Root().string(), std::string("relative"), std::string()}) {
        const RuntimeFolder folder(place);
        Listened run;
        EXPECT_FALSE(run.Listen("runs")->Listening()) << place;
        EXPECT_FALSE(SendToRunningInstance("runs", "take this")) << place;
    }
    EXPECT_EQ(::access(dir.Path("runs.queue").c_str(), F_OK), -1) << "nothing made there";
}

}  // namespace
}  // namespace norvane
