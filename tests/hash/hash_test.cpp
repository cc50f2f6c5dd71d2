// The hashes against published and system vectors, split invariance, the
// class-level operations, the run behaviour and the wiping of the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>

#include "core/string_format.h"
#include "hash/md5_hash.h"
#include "hash/ripemd256.h"
#include "hash/sapphire.h"
#include "hash/snefru.h"
#include "support/test_support.h"

namespace norvane {
namespace {

const THashClass* const kHashClasses[] = {
    &THash_RipeMD256::ClassDescriptor(),   &THash_Snefru::ClassDescriptor(),      &THash_Sapphire320::ClassDescriptor(),
    &THash_Sapphire288::ClassDescriptor(), &THash_Sapphire256::ClassDescriptor(), &THash_Sapphire224::ClassDescriptor(),
    &THash_Sapphire192::ClassDescriptor(), &THash_Sapphire160::ClassDescriptor(), &THash_Sapphire128::ClassDescriptor(),
};

const THashClass& ClassNamed(const std::string& name) {
    for (const THashClass* c : kHashClasses)
        if (name == c->Name) return *c;
    throw std::runtime_error("no hash class " + name);
}

std::string Digest(const THashClass& hashClass, const std::string& message) {
    TRef<THash> hash(hashClass.Create(nullptr));
    hash->Start();
    hash->Update(message.data(), static_cast<std::int64_t>(message.size()));
    hash->Finish();
    return std::string(reinterpret_cast<const char*>(hash->DigestBytes()), hash->DigestSize());
}

TEST(HashVectors, PublishedRipeMD256) {
    const auto vectors = test::LoadMessageVectors("ripemd256_vectors.txt");
    ASSERT_EQ(vectors.size(), 9u);
    for (const auto& v : vectors)
        EXPECT_EQ(THash_RipeMD256::ClassDescriptor().DigestText(v.message, nullptr, 1016), v.digestHex)
            << v.message.substr(0, 40);
}

TEST(HashVectors, RFC1321SuiteThroughTheHashClass) {
    const auto vectors = test::LoadMessageVectors("md5_vectors.txt");
    for (const auto& v : vectors)
        EXPECT_EQ(THash_MD5::ClassDescriptor().DigestText(v.message, nullptr, 1016), v.digestHex) << v.message;
}

TEST(HashVectors, SystemSnefruAndSapphire) {
    const auto vectors = test::LoadMessageVectors("system_hash_vectors.txt");
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors)
        EXPECT_EQ(ClassNamed(v.className).DigestText(v.message, nullptr, 1016), v.digestHex)
            << v.className << " " << v.message;
}

TEST(HashClasses, KnownAnswerIsTheDigestOfTheSharedBlock) {
    const std::string block(reinterpret_cast<const char*>(KnownAnswerInput), 32);
    for (const THashClass* c : kHashClasses) {
        EXPECT_EQ(Digest(*c, block), std::string(reinterpret_cast<const char*>(c->KnownAnswer()), c->DigestSize))
            << c->Name;
    }
    EXPECT_EQ(THash::BaseClass().DigestSize, 0);
    EXPECT_EQ(std::memcmp(THash::BaseClass().KnownAnswer(), KnownAnswerInput, 32), 0);
    EXPECT_EQ(&DefaultHashClass(), &THash_RipeMD256::ClassDescriptor());
}

TEST(HashClasses, DigestSizesWithoutAnInstance) {
    const std::int32_t sizes[] = {32, 32, 40, 36, 32, 28, 24, 20, 16, 16};
    for (std::size_t i = 0; i < std::size(kHashClasses); ++i)
        EXPECT_EQ(kHashClasses[i]->DigestSize, sizes[i]);
}

// One Update, byte by byte, and random splits give one digest.
TEST(HashClasses, SplitInvariance) {
    std::mt19937 random(42);
    std::vector<std::size_t> lengths = {23, 24, 31, 32, 55, 56, 63, 64, 65, 127, 128};
    for (std::size_t n = 0; n <= 300; n += 7)
        lengths.push_back(n);
    for (const THashClass* c : kHashClasses) {
        for (std::size_t length : lengths) {
            const std::string message = test::PatternBytes(length, static_cast<std::uint32_t>(length + 1));
            const std::string whole = Digest(*c, message);
            TRef<THash> bytewise(c->Create(nullptr)), split(c->Create(nullptr));
            bytewise->Start();
            split->Start();
            for (char byte : message)
                bytewise->Update(&byte, 1);
            for (std::size_t at = 0; at < length;) {
                const std::size_t piece = std::min<std::size_t>(length - at, random() % 70);
                split->Update(message.data() + at, static_cast<std::int64_t>(piece));
                split->Update(message.data(), 0);  // size 0 feeds nothing
                split->Update(message.data(), -3);
                at += piece;
            }
            bytewise->Finish();
            split->Finish();
            const auto digestOf = [](THash& h) {
                return std::string(reinterpret_cast<const char*>(h.DigestBytes()), h.DigestSize());
            };
            ASSERT_EQ(digestOf(*bytewise), whole) << c->Name << " " << length;
            ASSERT_EQ(digestOf(*split), whole) << c->Name << " " << length;
        }
    }
}

TEST(HashClasses, DigestTextFormats) {
    const THashClass& ripe = THash_RipeMD256::ClassDescriptor();
    const std::string digest = Digest(ripe, "abc");
    EXPECT_EQ(ripe.DigestText("abc", nullptr, -1), BytesToText(digest, 4196));
    EXPECT_EQ(ripe.DigestText("abc", nullptr, 0), "");
    EXPECT_EQ(ripe.DigestText("abc", nullptr, 16), "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65");
    EXPECT_EQ(ripe.DigestText("", nullptr, 1016), "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d");
    EXPECT_THROW(ripe.DigestText("abc", nullptr, 2), EStringFormat);
}

TEST(HashRuns, CalculateEqualsStartUpdateFinish) {
    const std::string data = test::PatternBytes(1000);
    for (const THashClass* c : kHashClasses) {
        TRef<THash> hash(c->Create(nullptr));
        std::string buffer = data;
        hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(buffer.size()), actCalculate);
        EXPECT_EQ(buffer, data) << c->Name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(hash->DigestBytes()), c->DigestSize), Digest(*c, data))
            << c->Name;
    }
}

TEST(HashRuns, EncipherIsItsOwnInverse) {
    for (std::size_t length : {1u, 31u, 100u, 5000u}) {
        const std::string data = test::PatternBytes(length, 7);
        for (const THashClass* c : kHashClasses) {
            TRef<THash> hash(c->Create(nullptr));
            std::string buffer = data;
            hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(length), actEncipher);
            EXPECT_NE(buffer, data) << c->Name;
            std::string twice = buffer;
            hash->ProcessBuffer(buffer.data(), static_cast<std::int64_t>(length), actDecipher);
            EXPECT_EQ(buffer, data) << c->Name << " " << length;
            hash->ProcessBuffer(twice.data(), static_cast<std::int64_t>(length), actEncipher);
            EXPECT_EQ(twice, data) << c->Name << " " << length;
        }
    }
}

TEST(HashRuns, ScrambleReplacesEachPieceByItsDigest) {
    const THashClass& ripe = THash_RipeMD256::ClassDescriptor();
    TRef<THash> hash(ripe.Create(nullptr));
    std::string buffer = "abc";
    hash->ProcessBuffer(buffer.data(), 3, actScramble);
    EXPECT_EQ(buffer, Digest(ripe, "abc").substr(0, 3));
}

TEST(HashLifecycle, DestructionZeroesTheDigest) {
    alignas(THash_RipeMD256) unsigned char storage[sizeof(THash_RipeMD256)];
    auto* hash = new (storage) THash_RipeMD256;
    hash->Start();
    hash->Update("abc", 3);
    hash->Finish();
    const std::ptrdiff_t offset = hash->DigestBytes() - storage;
    ASSERT_NE(std::memcmp(storage + offset, std::string(32, '\0').data(), 32), 0);
    hash->~THash_RipeMD256();
    EXPECT_EQ(std::memcmp(storage + offset, std::string(32, '\0').data(), 32), 0);
}

}  // namespace
}  // namespace norvane
