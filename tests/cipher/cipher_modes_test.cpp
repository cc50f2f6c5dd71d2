// The cipher base: the eight modes over a table of lengths and buffer
// layouts, 8-bit output feedback, keying, the unkeyed error, and runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cipher/blowfish.h"
#include "cipher/idea.h"
#include "hash/ripemd256.h"
#include "hash/sapphire.h"
#include "support/test_support.h"

namespace norvane {
namespace {

const TCipherClass* const kCipherClasses[] = {&TCipher_Blowfish::ClassDescriptor(), &TCipher_IDEA::ClassDescriptor()};

TRef<TCipher> Keyed(const TCipherClass& c, TCipherMode mode, std::string_view key = "password") {
    TRef<TCipher> cipher(c.Create("", nullptr));
    cipher->SetMode(mode);
    cipher->InitKey(key, nullptr);
    return cipher;
}

std::string Register(const TCipher& cipher) {
    return std::string(reinterpret_cast<const char*>(cipher.FeedbackRegister()), cipher.BlockSize());
}

bool IsMac(TCipherMode mode) {
    return mode == cmCTSMAC || mode == cmCBCMAC || mode == cmCFBMAC;
}

TEST(CipherModes, EveryModeLengthAndLayout) {
    for (const TCipherClass* c : kCipherClasses) {
        for (int m = cmCTS; m <= cmCFBMAC; ++m) {
            const auto mode = static_cast<TCipherMode>(m);
            for (std::int64_t length : {0, 1, 7, 8, 9, 29}) {
                for (bool sameBuffer : {false, true}) {
                    SCOPED_TRACE(std::string(c->Name) + " mode " + std::to_string(m) + " length " +
                                 std::to_string(length) + (sameBuffer ? " same" : " separate"));
                    const std::string plain = test::PatternBytes(static_cast<std::size_t>(length), 9);
                    auto cipher = Keyed(*c, mode);
                    std::string source = plain, destination(plain.size(), '\x77');
                    std::string& out = sameBuffer ? source : destination;
                    cipher->EncipherData(source.data(), out.data(), length);
                    const std::string registerAfterEncipher = Register(*cipher);
                    if (IsMac(mode)) {
                        EXPECT_EQ(out, sameBuffer ? plain : std::string(plain.size(), '\x77'));
                        cipher->Rewind();
                        cipher->DecipherData(source.data(), out.data(), length);
                        EXPECT_EQ(Register(*cipher), registerAfterEncipher);  // the same MAC
                        continue;
                    }
                    if (length > 0) {
                        EXPECT_NE(out, plain);
                    }
                    cipher->Rewind();
                    std::string restored(plain.size(), '\0');
                    std::string& back = sameBuffer ? out : restored;
                    cipher->DecipherData(out.data(), back.data(), length);
                    EXPECT_EQ(back, plain);
                }
            }
        }
    }
}

TEST(OutputFeedback, SplitsAndDirectionDoNotMatter) {
    std::mt19937 random(5);
    for (const TCipherClass* c : kCipherClasses) {
        const std::string plain = test::PatternBytes(300, 11);
        auto whole = Keyed(*c, cmOFB);
        std::string expected = plain;
        whole->EncipherData(expected.data(), expected.data(), 300);

        auto single = Keyed(*c, cmOFB);
        std::string bytewise = plain;
        for (std::size_t i = 0; i < bytewise.size(); ++i)
            single->EncipherData(&bytewise[i], &bytewise[i], 1);
        EXPECT_EQ(bytewise, expected) << c->Name;

        auto split = Keyed(*c, cmOFB);
        std::string pieces = plain;
        for (std::size_t at = 0; at < pieces.size();) {
            const std::size_t n = std::min<std::size_t>(pieces.size() - at, random() % 40);
            split->DecipherData(&pieces[at], &pieces[at], static_cast<std::int64_t>(n));  // deciphering = enciphering
            at += n;
        }
        EXPECT_EQ(pieces, expected) << c->Name;
        EXPECT_EQ(Register(*split), Register(*whole));
    }
}

TEST(Keying, InitialVectorIsTheEncryptionOfAllOnes) {
    for (const TCipherClass* c : kCipherClasses) {
        auto cipher = Keyed(*c, cmOFB);
        std::string allOnes(8, '\xFF');
        cipher->EncryptBlock(allOnes.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->InitVector()), 8), allOnes) << c->Name;
        EXPECT_EQ(Register(*cipher), allOnes);
        EXPECT_TRUE(cipher->GetStateFlag(0));
        EXPECT_TRUE(cipher->GetStateFlag(1));

        // A given vector is taken as it is.
        const std::string vector = "\x01\x02\x03\x04\x05\x06\x07\x08";
        cipher->Init("key", 3, vector.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->InitVector()), 8), vector);
        EXPECT_FALSE(cipher->GetStateFlag(0));  // Init alone: not keyed from a text
    }
}

TEST(Keying, InitKeyUsesTheKeyHashDigestAndEnciphersIt) {
    // Keyed from a text = keyed by Init with the first KeySize bytes of its RIPEMD-256 digest.
    for (const TCipherClass* c : kCipherClasses) {
        auto fromText = Keyed(*c, cmCTS, "secret");
        const std::string digest =
            test::HexToBytes(std::string(THash_RipeMD256::ClassDescriptor().DigestText("secret", nullptr, 16).view()));
        TRef<TCipher> fromBytes(c->Create("", nullptr));
        fromBytes->Init(digest.data(), std::min<std::int64_t>(32, c->KeySize), nullptr);
        std::string a = "abcdefgh", b = a;
        fromText->EncryptBlock(a.data());
        fromBytes->EncryptBlock(b.data());
        EXPECT_EQ(a, b) << c->Name;
        // The hash object keeps the enciphered digest, not the key.
        EXPECT_NE(std::string(reinterpret_cast<const char*>(fromText->KeyHash().DigestBytes()), 32), digest);
    }
}

TEST(Keying, KeyHashClassCanBeChanged) {
    auto ripe = Keyed(TCipher_Blowfish::ClassDescriptor(), cmOFB, "x");
    TRef<TCipher> sapphire(TCipher_Blowfish::ClassDescriptor().Create("", nullptr));
    sapphire->SetKeyHashClass(&THash_Sapphire128::ClassDescriptor());
    EXPECT_EQ(&sapphire->KeyHash().Class(), &THash_Sapphire128::ClassDescriptor());
    sapphire->SetMode(cmOFB);
    sapphire->InitKey("x", nullptr);
    EXPECT_NE(Register(*sapphire), Register(*ripe));
    sapphire->SetKeyHashClass(nullptr);
    EXPECT_EQ(&sapphire->KeyHashClass(), &DefaultHashClass());
}

TEST(Keying, ConstructionWithAKeyText) {
    TCipher_Blowfish keyed("password");
    auto viaInitKey = Keyed(TCipher_Blowfish::ClassDescriptor(), cmCTS);
    EXPECT_EQ(Register(keyed), Register(*viaInitKey));
    TCipher_IDEA unkeyed;
    EXPECT_FALSE(unkeyed.GetStateFlag(1));
}

TEST(Unkeyed, RaisesCodeThreeAndTransformsNothing) {
    for (const TCipherClass* c : kCipherClasses) {
        TRef<TCipher> cipher(c->Create("", nullptr));
        std::string data = "abcdefgh";
        try {
            cipher->EncipherData(data.data(), data.data(), 8);
            FAIL() << "no exception";
        } catch (const ECipherException& e) {
            EXPECT_EQ(e.Code, 3);
            EXPECT_EQ(e.Message(), std::string(c->Name) + " is not initialized call Init() or InitKey() before.");
        }
        EXPECT_THROW(cipher->DecipherData(data.data(), data.data(), 0), ECipherException);
        EXPECT_THROW(cipher->ProcessBuffer(data.data(), 8, actCalculate), ECipherException);
        EXPECT_EQ(data, "abcdefgh");

        auto keyed = Keyed(*c, cmOFB);
        keyed->Wipe();  // forgetting the key makes it unkeyed again
        EXPECT_THROW(keyed->EncipherData(data.data(), data.data(), 8), ECipherException);
        EXPECT_EQ(Register(*keyed), std::string(8, '\xFF'));
    }
}

TEST(Unkeyed, AFileRunLeavesTheFileUnchanged) {
    test::TempDir dir;
    const std::string name = dir.Path("file");
    test::WriteFile(name, "contents");
    TCipher_IDEA cipher;
    EXPECT_THROW(cipher.ProcessFile(name, name, actEncipher), ECipherException);
    EXPECT_EQ(test::ReadFile(name), "contents");
}

TEST(Rewind, OnlyWhenTheRegisterMoved) {
    auto cipher = Keyed(TCipher_Blowfish::ClassDescriptor(), cmOFB);
    const std::string workBefore(reinterpret_cast<const char*>(cipher->WorkBlock()), 8);
    cipher->Rewind();  // register equals the vector: nothing changes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->WorkBlock()), 8), workBefore);

    std::string data = "xy";
    cipher->EncipherData(data.data(), data.data(), 2);
    const std::string moved = Register(*cipher);
    cipher->Rewind();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher->WorkBlock()), 8), moved);
    EXPECT_EQ(Register(*cipher), std::string(reinterpret_cast<const char*>(cipher->InitVector()), 8));
}

TEST(Runs, CalculateKeepsTheMacAndOtherRunsStartFromTheVector) {
    auto cipher = Keyed(TCipher_Blowfish::ClassDescriptor(), cmCBCMAC);
    std::string data = test::PatternBytes(100);
    cipher->ProcessBuffer(data.data(), 100, actCalculate);
    const std::string mac = Register(*cipher);
    EXPECT_NE(mac, std::string(reinterpret_cast<const char*>(cipher->InitVector()), 8));

    auto direct = Keyed(TCipher_Blowfish::ClassDescriptor(), cmCBCMAC);
    direct->EncipherData(data.data(), data.data(), 100);
    EXPECT_EQ(mac, Register(*direct));

    cipher->SetMode(cmOFB);
    std::string a = "text", b = "text";
    cipher->ProcessBuffer(a.data(), 4, actEncipher);  // rewinds first
    auto fresh = Keyed(TCipher_Blowfish::ClassDescriptor(), cmOFB);
    fresh->EncipherData(b.data(), b.data(), 4);
    EXPECT_EQ(a, b);
}

TEST(Runs, OutputFeedbackFileInPlaceTwiceRestores) {
    test::TempDir dir;
    const std::string name = dir.Path("file");
    const std::string content = test::PatternBytes(10000);
    test::WriteFile(name, content);
    auto cipher = Keyed(TCipher_IDEA::ClassDescriptor(), cmOFB);
    cipher->ProcessFile(name, name, actEncipher);
    const std::string once = test::ReadFile(name);
    EXPECT_NE(once, content);
    std::string direct = content;
    cipher->EncipherData(direct.data(), direct.data(), 10000);  // the run rewound at its end
    EXPECT_EQ(once, direct);
    cipher->ProcessFile(name, name, actDecipher);
    EXPECT_EQ(test::ReadFile(name), content);
}

TEST(Runs, TextsEncipherToBase64AndBack) {
    auto cipher = Keyed(TCipher_Blowfish::ClassDescriptor(), cmOFB);
    const std::string text((cipher->ProcessText("hello", actEncipher, -1)).view());
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(cipher->ProcessText(text, actDecipher, -1), "hello");
    EXPECT_EQ(cipher->ProcessText("hello", actEncipher, -1), text);  // every run starts at the vector
}

}  // namespace
}  // namespace norvane
