// The secret region: it grows in place up to its capacity, keeps what it
// holds while it grows, is wiped before it is given back, and (Linux) is kept
// out of core dumps and locked no further than RLIMIT_MEMLOCK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "norvane/platform/secret_region.h"
#include "support/test_support.h"

namespace norvane {
namespace {

TEST(SecretRegion, GrowsInPlaceAndKeepsItsBytes) {
    const std::size_t capacity = 5 << 20;
    TSecretRegion region(capacity);
    ASSERT_GE(region.Capacity(), capacity);
    EXPECT_EQ(region.Usable(), 0u);
    unsigned char* const start = region.Data();
    const std::string pattern = test::PatternBytes(capacity, 5);
    // Steps of odd sizes, each filled as soon as it is usable.
    std::size_t filled = 0;
    for (std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{3 << 20}, capacity}) {
        ASSERT_TRUE(region.Grow(size)) << size;
        EXPECT_GE(region.Usable(), size);
        EXPECT_EQ(region.Data(), start);  // never moved
        std::memcpy(region.Data() + filled, pattern.data() + filled, size - filled);
        filled = size;
    }
    EXPECT_TRUE(std::memcmp(region.Data(), pattern.data(), capacity) == 0);
    EXPECT_FALSE(region.Grow(region.Capacity() + 1));
    EXPECT_TRUE(region.Grow(10));  // already usable
}

TEST(SecretRegion, NothingAskedNothingReserved) {
    TSecretRegion region(0);
    EXPECT_EQ(region.Capacity(), 0u);
    EXPECT_FALSE(region.Grow(1));
}

// What the hook saw of the last region given back.
std::string released;
void Remember(const unsigned char* data, std::size_t size) {
    released.assign(reinterpret_cast<const char*>(data), size);
}

TEST(SecretRegion, IsWipedBeforeItIsGivenBack) {
    const std::string secret = test::PatternBytes(3 << 20, 9);
    TSecretRegion::SetReleaseHook(Remember);
    {
        TSecretRegion region(secret.size());
        ASSERT_TRUE(region.Grow(secret.size()));
        std::memcpy(region.Data(), secret.data(), secret.size());
    }
    TSecretRegion::SetReleaseHook(nullptr);
    ASSERT_GE(released.size(), secret.size());
    EXPECT_EQ(released.find_first_not_of('\0'), std::string::npos);
}

#ifdef __linux__
// The flags the kernel shows for the mapping that starts at `start`.
std::string MappingFlags(const void* start) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash < 17 && line.find(' ') > dash) {
            inside = std::stoull(line.substr(0, dash), nullptr, 16) == reinterpret_cast<std::uintptr_t>(start);
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(SecretRegion, KeptOutOfCoreDumpsAndLockedWithinTheLimit) {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_MEMLOCK, &limit), 0);
    const std::size_t size = 24 << 20;
    TSecretRegion region(size);
    ASSERT_TRUE(region.Grow(size));
    const std::string flags = MappingFlags(region.Data());
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;  // not dumped
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(region.Locked(), limit.rlim_cur);
    }
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer answers mlock with success and locks nothing
    if (region.Locked() > 0) {
        EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
    }
#endif
}
#endif

TEST(SecretRegion, TheMachinesMemoryIsKnown) {
    EXPECT_GT(PhysicalMemoryBytes(), std::uint64_t{64} << 20);
#ifdef __linux__
    // The kernel's own count, read another way.
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kib = 0;
    meminfo >> name >> kib;
    ASSERT_EQ(name, "MemTotal:");
    EXPECT_EQ(PhysicalMemoryBytes(), kib * 1024);
#endif
}

}  // namespace
}  // namespace norvane
