// Blowfish and IDEA against their published vectors (every row a case), the
// stored known answers, key lengths and the IDEA arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "cipher/blowfish.h"
#include "cipher/idea.h"
#include "support/test_support.h"

namespace norvane {
namespace {

struct VectorCase {
    const TCipherClass* cipherClass;
    test::BlockVector vector;
};

std::vector<VectorCase> AllVectors() {
    std::vector<VectorCase> cases;
    for (const auto& v : test::LoadBlockVectors("blowfish_vectors.txt"))
        cases.push_back({&TCipher_Blowfish::ClassDescriptor(), v});
    for (const auto& v : test::LoadBlockVectors("idea_vectors.txt"))
        cases.push_back({&TCipher_IDEA::ClassDescriptor(), v});
    return cases;
}

class PublishedVector : public ::testing::TestWithParam<VectorCase> {};

TEST_P(PublishedVector, EncryptsAndDecrypts) {
    const auto& [cipherClass, v] = GetParam();
    TRef<TCipher> cipher(cipherClass->Create("", nullptr));
    cipher->Init(v.key.data(), static_cast<std::int64_t>(v.key.size()), nullptr);
    cipher->SetMode(cmECB);
    std::string block = v.plain;
    cipher->EncipherData(block.data(), block.data(), 8);
    EXPECT_EQ(test::BytesToHex(block), test::BytesToHex(v.cipher));
    cipher->DecipherData(block.data(), block.data(), 8);
    EXPECT_EQ(block, v.plain);
    cipher->EncryptBlock(block.data());
    EXPECT_EQ(block, v.cipher);
    cipher->DecryptBlock(block.data());
    EXPECT_EQ(block, v.plain);
}

INSTANTIATE_TEST_SUITE_P(Rows, PublishedVector, ::testing::ValuesIn(AllVectors()), [](const auto& info) {
    return std::string(info.param.cipherClass == &TCipher_IDEA::ClassDescriptor() ? "IDEA" : "Blowfish") +
           std::to_string(info.index);
});

TEST(PublishedVectors, AllRowsAreThere) {
    EXPECT_EQ(test::LoadBlockVectors("blowfish_vectors.txt").size(), 34u + 21u);
    EXPECT_EQ(test::LoadBlockVectors("idea_vectors.txt").size(), 11u);
}

const TCipherClass* const kCipherClasses[] = {&TCipher_Blowfish::ClassDescriptor(), &TCipher_IDEA::ClassDescriptor()};

TEST(KnownAnswer, KeyedByTheClassNameInCTS) {
    for (const TCipherClass* c : kCipherClasses) {
        TRef<TCipher> cipher(c->Create("", nullptr));
        cipher->Init(c->Name, static_cast<std::int64_t>(std::strlen(c->Name)), nullptr);
        EXPECT_EQ(cipher->Mode(), cmCTS);
        unsigned char block[32];
        std::memcpy(block, KnownAnswerInput, 32);
        cipher->EncipherData(block, block, 32);
        EXPECT_EQ(std::memcmp(block, c->KnownAnswer(), 32), 0) << c->Name;
        cipher->Rewind();
        cipher->DecipherData(block, block, 32);
        EXPECT_EQ(std::memcmp(block, KnownAnswerInput, 32), 0) << c->Name;
    }
}

TEST(Geometry, WithoutAnInstance) {
    struct Case {
        const TCipherClass* c;
        std::int32_t block, key, schedule;
    };
    const Case cases[] = {{&TCipher_Blowfish::ClassDescriptor(), 8, 56, 4168},
                          {&TCipher_IDEA::ClassDescriptor(), 8, 16, 208},
                          {&TCipher::BaseClass(), 0, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t block = -1, key = -1, schedule = -1;
        c.c->GetGeometry(block, key, schedule);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(schedule, c.schedule);
        EXPECT_EQ(c.c->MaxKeyLength(), c.key);
    }
    EXPECT_EQ(std::memcmp(TCipher::BaseClass().KnownAnswer(), KnownAnswerInput, 32), 0);
    EXPECT_EQ(&DefaultCipherClass(), &TCipher_Blowfish::ClassDescriptor());
}

// The ciphertext of one block under a key given as bytes.
std::string EncryptUnder(const TCipherClass& c, const std::string& key) {
    TRef<TCipher> cipher(c.Create("", nullptr));
    cipher->Init(key.data(), static_cast<std::int64_t>(key.size()), nullptr);
    std::string block = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    cipher->EncryptBlock(block.data());
    return block;
}

TEST(KeyLengths, OverLongShortAndSingleByteKeys) {
    const std::string long60 = test::PatternBytes(60, 3);
    EXPECT_EQ(EncryptUnder(TCipher_Blowfish::ClassDescriptor(), long60),
              EncryptUnder(TCipher_Blowfish::ClassDescriptor(), long60.substr(0, 56)));
    EXPECT_NE(EncryptUnder(TCipher_Blowfish::ClassDescriptor(), long60.substr(0, 56)),
              EncryptUnder(TCipher_Blowfish::ClassDescriptor(), long60.substr(0, 55)));
    // A 1-byte key fills every key word with that byte.
    EXPECT_EQ(EncryptUnder(TCipher_Blowfish::ClassDescriptor(), "\xA5"),
              EncryptUnder(TCipher_Blowfish::ClassDescriptor(), std::string(56, '\xA5')));

    const std::string long20 = test::PatternBytes(20, 4);
    EXPECT_EQ(EncryptUnder(TCipher_IDEA::ClassDescriptor(), long20),
              EncryptUnder(TCipher_IDEA::ClassDescriptor(), long20.substr(0, 16)));
    EXPECT_EQ(EncryptUnder(TCipher_IDEA::ClassDescriptor(), "abc"),
              EncryptUnder(TCipher_IDEA::ClassDescriptor(), std::string("abc") + std::string(13, '\0')));
    EXPECT_EQ(EncryptUnder(TCipher_IDEA::ClassDescriptor(), ""),
              EncryptUnder(TCipher_IDEA::ClassDescriptor(), std::string(16, '\0')));
}

TEST(IdeaArithmetic, MultiplicationAndInverse) {
    EXPECT_EQ(IdeaMultiply(0, 0), 1);  // 65536 * 65536 = 1 (mod 65537)
    EXPECT_EQ(IdeaMultiply(0, 2), 65535);
    EXPECT_EQ(IdeaInverse(0), 0);
    EXPECT_EQ(IdeaInverse(1), 1);
    for (std::uint32_t x = 1; x < 65536; ++x)
        ASSERT_EQ(IdeaMultiply(static_cast<std::uint16_t>(x), IdeaInverse(static_cast<std::uint16_t>(x))), 1) << x;
}

TEST(RoundTrip, DecryptAfterEncryptForAnyKey) {
    for (const TCipherClass* c : kCipherClasses) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            TRef<TCipher> cipher(c->Create("", nullptr));
            const std::string key = test::PatternBytes(1 + seed % 56, seed);
            cipher->Init(key.data(), static_cast<std::int64_t>(key.size()), nullptr);
            const std::string plain = test::PatternBytes(8, seed + 100);
            std::string block = plain;
            cipher->EncryptBlock(block.data());
            EXPECT_NE(block, plain);
            cipher->DecryptBlock(block.data());
            EXPECT_EQ(block, plain) << c->Name << " " << seed;
        }
    }
}

}  // namespace
}  // namespace norvane
