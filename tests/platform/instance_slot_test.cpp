// Instance slots: each run at the same time takes the lowest free number, a
// slot let go is taken again, and a runtime folder that is not the user's
// alone gives no slots at all.
#include "norvane/platform/instance_slot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace norvane
