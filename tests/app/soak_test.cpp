// Soak: many random round trips of the file command, with random passwords,
// random lengths and a stream that reads in random short pieces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "norvane/app/session.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// A memory stream whose reads stop short at random, as a pipe or a slow disk might.
class TChoppyStream : public TMemoryStream {
public:
    explicit TChoppyStream(std::mt19937& random) : FRandom(random) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        if (count > 1) count = 1 + static_cast<std::int64_t>(FRandom() % static_cast<std::uint32_t>(count));
        return TMemoryStream::Read(buffer, count);
    }

private:
    std::mt19937& FRandom;
};

// A thousand sessions by default; NORVANE_SOAK_SESSIONS asks for a deeper run.
int SoakSessions() {
    const char* asked = std::getenv("NORVANE_SOAK_SESSIONS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
}

TEST(Soak, RandomRoundTrips) {
    std::mt19937 random(2026);
    int failures = 0;
    const int sessions = SoakSessions();
    for (int trip = 0; trip < sessions && failures == 0; ++trip) {
        TSession session(test::PatternBytes(random() % 24, static_cast<std::uint32_t>(random())));
        const auto order = session.CommandOrder();

        const std::string content = test::PatternBytes(random() % 20001, static_cast<std::uint32_t>(random()));
        TChoppyStream stream(random);
        stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
        TransformStreamInPlace(stream, "soak", order, actEncipher);
        const std::string encrypted(reinterpret_cast<const char*>(stream.Memory()), content.size());
        if (!content.empty() && encrypted == content) ++failures;
        TransformStreamInPlace(stream, "soak", order, actDecipher);
        if (std::string(reinterpret_cast<const char*>(stream.Memory()), content.size()) != content) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace norvane
