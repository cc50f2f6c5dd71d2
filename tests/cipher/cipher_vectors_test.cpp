// Every registered cipher class, by its class name, against its vector file
// and its stored known answer, with the geometry and key length its class
// states; the key lengths and the IDEA arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "support/registered_classes.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// The ciphertext of one block under a key given as bytes.
std::string EncryptUnder(const TCipherClass& c, const std::string& key) {
    TRef<TCipher> cipher(c.Create("", nullptr));
    cipher->Init(key.data(), static_cast<std::int64_t>(key.size()), nullptr);
    std::string block = test::PatternBytes(static_cast<std::size_t>(c.BlockSize), 5);
    cipher->EncryptBlock(block.data());
    return block;
}

class RegisteredCipher : public test::RegisteredClassTest<TCipherClass> {};

INSTANTIATE_TEST_SUITE_P(Registry, RegisteredCipher, ::testing::ValuesIn(test::RegisteredCipherClasses()),
                         test::ClassNameOfParam());

// A registered class without a vector file fails here instead of passing unseen.
TEST_P(RegisteredCipher, MatchesItsVectorFile) {
    const auto vectors = test::LoadBlockVectors(test::ClassVectorFile(Class().Name));
    for (std::size_t row = 0; row < vectors.size(); ++row) {
        const test::BlockVector& v = vectors[row];
        SCOPED_TRACE("row " + std::to_string(row + 1) + " key " + test::BytesToHex(v.key));
        ASSERT_EQ(v.plain.size(), static_cast<std::size_t>(Class().BlockSize));
        TRef<TCipher> cipher(Class().Create("", nullptr));
        cipher->Init(v.key.data(), static_cast<std::int64_t>(v.key.size()), nullptr);
        cipher->SetMode(cmECB);
        std::string block = v.plain;
        cipher->EncipherData(block.data(), block.data(), Class().BlockSize);
        EXPECT_EQ(test::BytesToHex(block), test::BytesToHex(v.cipher));
        cipher->DecipherData(block.data(), block.data(), Class().BlockSize);
        EXPECT_EQ(block, v.plain);
        cipher->EncryptBlock(block.data());
        EXPECT_EQ(block, v.cipher);
        cipher->DecryptBlock(block.data());
        EXPECT_EQ(block, v.plain);
    }
}

TEST_P(RegisteredCipher, KnownAnswerKeyedByTheClassNameInCTS) {
    TRef<TCipher> cipher(Class().Create("", nullptr));
    cipher->Init(Class().Name, static_cast<std::int64_t>(std::strlen(Class().Name)), nullptr);
    EXPECT_EQ(cipher->Mode(), cmCTS);
    unsigned char block[32];
    std::memcpy(block, KnownAnswerInput, 32);
    cipher->EncipherData(block, block, 32);
    EXPECT_EQ(test::BytesToHex(std::string(reinterpret_cast<const char*>(block), 32)),
              test::BytesToHex(std::string(reinterpret_cast<const char*>(Class().KnownAnswer()), 32)));
    cipher->Rewind();
    cipher->DecipherData(block, block, 32);
    EXPECT_EQ(std::memcmp(block, KnownAnswerInput, 32), 0);
}

TEST_P(RegisteredCipher, DecryptAfterEncryptForAnyKey) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        TRef<TCipher> cipher(Class().Create("", nullptr));
        const std::string key = test::PatternBytes(1 + seed % static_cast<std::uint32_t>(Class().KeySize), seed);
        cipher->Init(key.data(), static_cast<std::int64_t>(key.size()), nullptr);
        const std::string plain = test::PatternBytes(static_cast<std::size_t>(Class().BlockSize), seed + 100);
        std::string block = plain;
        cipher->EncryptBlock(block.data());
        EXPECT_NE(block, plain);
        cipher->DecryptBlock(block.data());
        EXPECT_EQ(block, plain) << seed;
    }
}

// Each published set whole: a row lost from a file would otherwise go unnoticed.
TEST(PublishedVectors, EveryRowIsThere) {
    const std::pair<const char*, std::size_t> sets[] = {
        {"TCipher_Blowfish", 34 + 21},  // the variable-key set and the set-key set
        {"TCipher_IDEA", 11},
    };
    for (const auto& [name, rows] : sets)
        EXPECT_EQ(test::LoadBlockVectors(test::ClassVectorFile(name)).size(), rows) << name;
}

// The class states without an instance what an instance does: its block and
// key size, and that key bytes beyond MaxKeyLength are not used.
TEST_P(RegisteredCipher, GeometryWithoutAnInstance) {
    std::int32_t block = -1, key = -1, schedule = -1;
    Class().GetGeometry(block, key, schedule);
    TRef<TCipher> cipher(Class().Create("", nullptr));
    EXPECT_EQ(block, cipher->BlockSize());
    EXPECT_EQ(key, cipher->KeySize());
    EXPECT_EQ(Class().MaxKeyLength(), key);
    EXPECT_GT(schedule, 0);

    const std::string longKey = test::PatternBytes(static_cast<std::size_t>(key) + 4, 3);
    const std::string fullKey = longKey.substr(0, static_cast<std::size_t>(key));
    std::string lastByteChanged = fullKey;
    lastByteChanged.back() = static_cast<char>(~lastByteChanged.back());
    EXPECT_EQ(EncryptUnder(Class(), longKey), EncryptUnder(Class(), fullKey));
    EXPECT_NE(EncryptUnder(Class(), lastByteChanged), EncryptUnder(Class(), fullKey));
}

TEST(Geometry, TheBaseClass) {
    std::int32_t block = -1, key = -1, schedule = -1;
    TCipher::BaseClass().GetGeometry(block, key, schedule);
    EXPECT_EQ(block + key + schedule, 0);
    EXPECT_EQ(std::memcmp(TCipher::BaseClass().KnownAnswer(), KnownAnswerInput, 32), 0);
}

TEST(KeyLengths, ShortAndSingleByteKeys) {
    // Blowfish cycles a short key: a 1-byte key fills every key word with that byte.
    EXPECT_EQ(EncryptUnder(TCipher_Blowfish::ClassDescriptor(), "\xA5"),
              EncryptUnder(TCipher_Blowfish::ClassDescriptor(), std::string(56, '\xA5')));
    // IDEA pads a short key with zeros.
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

}  // namespace
}  // namespace norvane
