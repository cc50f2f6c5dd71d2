// Every registered hash class, by its class name: its vector file, its stored
// known answer, split invariance and the processing runs; then the
// class-level operations of the base, the formats of DigestText, scrambling
// and the wiping of the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>

#include "norvane/core/string_format.h"
#include "norvane/hash/ripemd256.h"
#include "support/registered_classes.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The digest is binary and may contain zero bytes, so the string is built with an explicit length.
// It has to be a copy, because the hash object wipes its digest when it is destroyed at the end of
// this function.
std::string Digest(const THashClass& hashClass, const std::string& message) {
    TRef<THash> hash(hashClass.Create(nullptr));
    hash->Start();
    hash->Update(message.data(), static_cast<std::int64_t>(message.size()));
    hash->Finish();
    return std::string(reinterpret_cast<const char*>(hash->DigestBytes()), hash->DigestSize());
}

// For a hash the caller has already finished, where Digest would run a new one.
std::string DigestOf(THash& hash) {
    return std::string(reinterpret_cast<const char*>(hash.DigestBytes()), hash.DigestSize());
}

class RegisteredHash : public test::RegisteredClassTest<THashClass> {};

// Runs each test of the suite once for every class in the registry, so a newly registered class is
// covered without a change here.
INSTANTIATE_TEST_SUITE_P(Registry, RegisteredHash, ::testing::ValuesIn(test::RegisteredHashClasses()),
                         test::ClassNameOfParam());

// A registered class without a vector file fails here instead of passing unseen.
TEST_P(RegisteredHash, MatchesItsVectorFile) {
    for (const auto& v : test::LoadMessageVectors(test::ClassVectorFile(Class().Name))) {
        // Two hex digits stand for one byte, so a 32-byte digest needs 64. This catches a
        // shortened line in the vector file.
        EXPECT_EQ(v.digestHex.size(), 2u * static_cast<std::size_t>(Class().DigestSize)) << v.message.substr(0, 40);
        EXPECT_EQ(Class().DigestText(v.message, nullptr, fcHexLower), v.digestHex) << v.message.substr(0, 40);
    }
}

TEST_P(RegisteredHash, KnownAnswerIsTheDigestOfTheSharedBlock) {
    const std::string block(reinterpret_cast<const char*>(KnownAnswerInput), 32);
    EXPECT_EQ(Digest(Class(), block),
              std::string(reinterpret_cast<const char*>(Class().KnownAnswer()), Class().DigestSize));
}

// One Update, byte by byte, and random splits (with empty and negative
// feeds between the pieces) give one digest.
TEST_P(RegisteredHash, SplitInvariance) {
    // The fixed seed gives the same splits on every run, so a failure can be repeated.
    std::mt19937 random(42);
    // Lengths around block edges, where padding changes. With 64-byte blocks, a padding byte and
    // an 8-byte length, 55 bytes just fit (55 + 1 + 8 = 64), while 56 need a second block.
    std::vector<std::size_t> lengths = {23, 24, 31, 32, 55, 56, 63, 64, 65, 127, 128};
    for (std::size_t n = 0; n <= 300; n += 7)
        lengths.push_back(n);
    for (std::size_t length : lengths) {
        const std::string message = test::PatternBytes(length, static_cast<std::uint32_t>(length + 1));
        const std::string whole = Digest(Class(), message);
        TRef<THash> bytewise(Class().Create(nullptr)), split(Class().Create(nullptr));
        bytewise->Start();
        split->Start();
        for (char byte : message)
            bytewise->Update(&byte, 1);
        for (std::size_t at = 0; at < length;) {
            // A piece has 0 to 69 bytes, so some are larger than a 64-byte block. A draw of 0
            // makes no progress and the loop simply draws again.
            const std::size_t piece = std::min<std::size_t>(length - at, random() % 70);
            split->Update(message.data() + at, static_cast<std::int64_t>(piece));
            split->Update(message.data(), 0);  // size 0 feeds nothing
            // A valid pointer is passed with the negative size, so an Update that took bytes
            // anyway would change the digest and be noticed.
            split->Update(message.data(), -3);
            at += piece;
        }
        bytewise->Finish();
        split->Finish();
        ASSERT_EQ(DigestOf(*bytewise), whole) << length;
        ASSERT_EQ(DigestOf(*split), whole) << length;
    }
}

// A calculating run only reads the buffer and finishes the digest itself, so no Finish is called
// before reading it.
TEST_P(RegisteredHash, CalculateRunEqualsStartUpdateFinish) {
    const std::string data = test::PatternBytes(1000);
    TRef<THash> hash(Class().Create(nullptr));
    std::string buffer = data;
    hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(buffer.size()), actCalculate);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(DigestOf(*hash), Digest(Class(), data));
}

// One object makes all three runs, so each run must start afresh. Deciphering restores the data,
// and so does enciphering a second time, which is checked on the copy.
TEST_P(RegisteredHash, EncipherRunIsItsOwnInverse) {
    for (std::size_t length : {1u, 31u, 100u, 5000u}) {
        const std::string data = test::PatternBytes(length, 7);
        TRef<THash> hash(Class().Create(nullptr));
        std::string buffer = data;
        hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(length), actEncipher);
        EXPECT_NE(buffer, data) << length;
        std::string twice = buffer;
        hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(length), actDecipher);
        EXPECT_EQ(buffer, data) << length;
        hash->ProcessBuffer(twice.data(), static_cast<std::int64_t>(length), actEncipher);
        EXPECT_EQ(twice, data) << length;
    }
}

// The base computes nothing: its digest has no bytes, and its known answer is the shared input
// block itself.
TEST(HashClasses, TheBase) {
    EXPECT_EQ(THash::BaseClass().DigestSize, 0);
    EXPECT_EQ(std::memcmp(THash::BaseClass().KnownAnswer(), KnownAnswerInput, 32), 0);
    EXPECT_EQ(THash::BaseClass().DigestText("abc"), "");
}

TEST(HashClasses, DigestTextFormats) {
    const THashClass& ripe = THash_RipeMD256::ClassDescriptor();
    const std::string digest = Digest(ripe, "abc");
    EXPECT_EQ(ripe.DigestText("abc", nullptr, fcDefault), BytesToText(digest, fcMime64));
    EXPECT_EQ(ripe.DigestText("abc", nullptr, fcNone), "");
    EXPECT_EQ(ripe.DigestText("abc", nullptr, fcHex),
              "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65");
    EXPECT_EQ(ripe.DigestText("", nullptr, fcHexLower),
              "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d");
    // A number that is no known format must throw rather than fall back to the default.
    EXPECT_THROW(ripe.DigestText("abc", nullptr, 2), EStringFormat);
}

// The piece is shorter than the 32-byte digest, so only the first 3 digest bytes replace it.
TEST(HashRuns, ScrambleReplacesEachPieceByItsDigest) {
    const THashClass& ripe = THash_RipeMD256::ClassDescriptor();
    TRef<THash> hash(ripe.Create(nullptr));
    std::string buffer = "abc";
    hash->ProcessBuffer(buffer.data(), 3, actScramble);
    EXPECT_EQ(buffer, Digest(ripe, "abc").substr(0, 3));
}

TEST(HashLifecycle, DestructionZeroesTheDigest) {
    // The object is built in storage owned by the test, so that its bytes can still be examined
    // after the destructor has run.
    alignas(THash_RipeMD256) unsigned char storage[sizeof(THash_RipeMD256)];
    auto* hash = new (storage) THash_RipeMD256;
    hash->Start();
    hash->Update("abc", 3);
    hash->Finish();
    // The position is worked out while the object lives, since DigestBytes may not be called on it
    // afterwards.
    const std::ptrdiff_t offset = hash->DigestBytes() - storage;
    // Without a digest that differs from zero here, the check after the destructor would pass even
    // if nothing were wiped.
    ASSERT_NE(std::memcmp(storage + offset, std::string(32, '\0').data(), 32), 0);
    hash->~THash_RipeMD256();
    EXPECT_EQ(std::memcmp(storage + offset, std::string(32, '\0').data(), 32), 0);
}

}  // namespace
}  // namespace norvane
