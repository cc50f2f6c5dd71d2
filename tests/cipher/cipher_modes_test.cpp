// The cipher base, for every registered cipher class by its class name: the
// eight modes over a table of lengths and buffer layouts, 8-bit output
// feedback split at any points, keying, the unkeyed error, and runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "norvane/cipher/blowfish.h"
#include "norvane/cipher/idea.h"
#include "norvane/core/string_format.h"
#include "norvane/hash/ripemd256.h"
#include "norvane/hash/sapphire.h"
#include "support/registered_classes.h"
#include "support/test_support.h"

namespace norvane {
namespace {

// Runs each registered cipher class through its modes, its keying and its whole-buffer, file and
// text runs. A test builds ciphers with Keyed, which sets the mode and then derives the key from a
// text, and compares two of them keyed alike, or one with itself after Rewind. The state that
// carries over between calls is the feedback register: EncipherData and DecipherData go on from
// where it stands, so a test must rewind or take a fresh cipher before it expects the same output
// again. Comparing registers also compares keys, since without a given vector the register starts
// as a block enciphered under the key.
TRef<TCipher> Keyed(const TCipherClass& c, TCipherMode mode, std::string_view key = "password") {
    TRef<TCipher> cipher(c.Create("", nullptr));
    cipher->SetMode(mode);
    cipher->InitKey(key, nullptr);
    return cipher;
}

// Returns a copy, so a value taken here stays as it was when the cipher moves on. The explicit
// length keeps zero bytes in the register.
std::string Register(const TCipher& cipher) {
    return std::string(reinterpret_cast<const char*>(cipher.FeedbackRegister()), cipher.BlockSize());
}

std::string InitVectorOf(const TCipher& cipher) {
    return std::string(reinterpret_cast<const char*>(cipher.InitVector()), cipher.BlockSize());
}

class CipherModes : public test::RegisteredClassTest<TCipherClass> {};

INSTANTIATE_TEST_SUITE_P(Registry, CipherModes, ::testing::ValuesIn(test::RegisteredCipherClasses()),
                         test::ClassNameOfParam());

TEST_P(CipherModes, EveryModeLengthAndLayoutRoundTrips) {
    for (int m = cmCTS; m <= cmCFBMAC; ++m) {
        const auto mode = static_cast<TCipherMode>(m);
        for (std::int64_t length : {0, 1, 7, 8, 9, 29}) {
            for (bool sameBuffer : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(m) + " length " + std::to_string(length) +
                             (sameBuffer ? " same" : " separate"));
                const std::string plain = test::PatternBytes(static_cast<std::size_t>(length), 9);
                auto cipher = Keyed(Class(), mode);
                std::string source = plain, destination(plain.size(), '\x77');
                std::string& out = sameBuffer ? source : destination;
                cipher->EncipherData(source.data(), out.data(), length);
                const std::string registerAfterEncipher = Register(*cipher);
                if (IsMacMode(mode)) {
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

TEST_P(CipherModes, OutputFeedbackSplitsAndDirectionDoNotMatter) {
    // The fixed seed gives the same split points on each run, so a failure can be repeated.
    std::mt19937 random(5);
    const std::string plain = test::PatternBytes(300, 11);
    auto whole = Keyed(Class(), cmOFB);
    std::string expected = plain;
    whole->EncipherData(expected.data(), expected.data(), 300);

    auto single = Keyed(Class(), cmOFB);
    std::string bytewise = plain;
    for (std::size_t i = 0; i < bytewise.size(); ++i)
        single->EncipherData(&bytewise[i], &bytewise[i], 1);
    EXPECT_EQ(bytewise, expected);

    auto split = Keyed(Class(), cmOFB);
    std::string pieces = plain;
    for (std::size_t at = 0; at < pieces.size();) {
        // The remainder is 0 to 39, so a piece may be empty: the call must then leave the register
        // alone, and the loop draws again at the same position. The minimum cuts the last piece to
        // what is left.
        const std::size_t n = std::min<std::size_t>(pieces.size() - at, random() % 40);
        split->DecipherData(&pieces[at], &pieces[at], static_cast<std::int64_t>(n));  // deciphering = enciphering
        at += n;
    }
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(Register(*split), Register(*whole));
}

TEST_P(CipherModes, InitialVectorIsTheEncryptionOfAllOnes) {
    auto cipher = Keyed(Class(), cmOFB);
    std::string allOnes(static_cast<std::size_t>(Class().BlockSize), '\xFF');
    cipher->EncryptBlock(allOnes.data());
    EXPECT_EQ(InitVectorOf(*cipher), allOnes);
    // Read after EncryptBlock, so this also requires that enciphering a bare block does not move
    // the register.
    EXPECT_EQ(Register(*cipher), allOnes);
    EXPECT_TRUE(cipher->GetStateFlag(TCipherStateFlag::KeyedFromText));
    EXPECT_TRUE(cipher->GetStateFlag(TCipherStateFlag::Initialized));

    // A given vector is taken as it is.
    const std::string vector = test::PatternBytes(static_cast<std::size_t>(Class().BlockSize), 3);
    cipher->Init("key", 3, vector.data());
    EXPECT_EQ(InitVectorOf(*cipher), vector);
    EXPECT_FALSE(cipher->GetStateFlag(TCipherStateFlag::KeyedFromText));  // Init alone
}

// Keyed from a text = keyed by Init with the first KeySize bytes of its RIPEMD-256 digest.
TEST_P(CipherModes, InitKeyUsesTheKeyHashDigestAndEnciphersIt) {
    auto fromText = Keyed(Class(), cmCTS, "secret");
    const std::string digest =
        test::HexToBytes(std::string(THash_RipeMD256::ClassDescriptor().DigestText("secret", nullptr, fcHex).view()));
    TRef<TCipher> fromBytes(Class().Create("", nullptr));
    // The digest has 32 bytes, so the minimum keeps Init from reading past it for a longer key
    // size; IDEA, with a 16-byte key, takes just the first half.
    fromBytes->Init(digest.data(), std::min<std::int64_t>(32, Class().KeySize), nullptr);
    std::string a = test::PatternBytes(static_cast<std::size_t>(Class().BlockSize), 4), b = a;
    fromText->EncryptBlock(a.data());
    fromBytes->EncryptBlock(b.data());
    EXPECT_EQ(a, b);
    // The hash object keeps the enciphered digest, not the key.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(fromText->KeyHash().DigestBytes()), 32), digest);
}

TEST(Keying, KeyHashClassCanBeChanged) {
    auto ripe = Keyed(TCipher_Blowfish::ClassDescriptor(), cmOFB, "x");
    TRef<TCipher> sapphire(TCipher_Blowfish::ClassDescriptor().Create("", nullptr));
    // Must come before InitKey, which hashes the text with the class set at that moment.
    sapphire->SetKeyHashClass(&THash_Sapphire128::ClassDescriptor());
    EXPECT_EQ(&sapphire->KeyHash().Class(), &THash_Sapphire128::ClassDescriptor());
    sapphire->SetMode(cmOFB);
    sapphire->InitKey("x", nullptr);
    // Both registers hold the all-ones block enciphered under their key, so a difference here
    // means the two hashes gave different keys.
    EXPECT_NE(Register(*sapphire), Register(*ripe));
    sapphire->SetKeyHashClass(nullptr);
    EXPECT_EQ(&sapphire->KeyHashClass(), &DefaultHashClass());
}

TEST(Keying, ConstructionWithAKeyText) {
    TCipher_Blowfish keyed("password");
    auto viaInitKey = Keyed(TCipher_Blowfish::ClassDescriptor(), cmCTS);
    // The starting register depends on the key and not on the mode, so it is enough to show that
    // both ways of keying agree.
    EXPECT_EQ(Register(keyed), Register(*viaInitKey));
    TCipher_IDEA unkeyed;
    EXPECT_FALSE(unkeyed.GetStateFlag(TCipherStateFlag::Initialized));
}

TEST_P(CipherModes, UnkeyedRaisesCodeThreeAndTransformsNothing) {
    TRef<TCipher> cipher(Class().Create("", nullptr));
    std::string data = "abcdefgh";
    // Caught by hand because EXPECT_THROW would check the type but not the code and message.
    try {
        cipher->EncipherData(data.data(), data.data(), 8);
        FAIL() << "no exception";
    } catch (const ECipherException& e) {
        EXPECT_EQ(e.Code, 3);
        EXPECT_EQ(e.Message(), std::string(Class().Name) + " is not initialized call Init() or InitKey() before.");
    }
    // Even a call with no data must raise: the key is checked before the length matters.
    EXPECT_THROW(cipher->DecipherData(data.data(), data.data(), 0), ECipherException);
    EXPECT_THROW(cipher->ProcessBuffer(data.data(), 8, actCalculate), ECipherException);
    EXPECT_EQ(data, "abcdefgh");

    auto keyed = Keyed(Class(), cmOFB);
    keyed->Wipe();  // forgetting the key makes it unkeyed again
    EXPECT_THROW(keyed->EncipherData(data.data(), data.data(), 8), ECipherException);
    EXPECT_EQ(Register(*keyed), std::string(static_cast<std::size_t>(Class().BlockSize), '\xFF'));
}

TEST_P(CipherModes, UnkeyedFileRunLeavesTheFileUnchanged) {
    test::TempDir dir;
    const std::string name = dir.Path("file");
    test::WriteFile(name, "contents");
    TRef<TCipher> cipher(Class().Create("", nullptr));
    // Source and target are the same file, so the error has to come before anything is written.
    EXPECT_THROW(cipher->ProcessFile(name, name, actEncipher), ECipherException);
    EXPECT_EQ(test::ReadFile(name), "contents");
}

TEST_P(CipherModes, RewindOnlyWhenTheRegisterMoved) {
    auto cipher = Keyed(Class(), cmOFB);
    const auto workBlock = [&] {
        return std::string(reinterpret_cast<const char*>(cipher->WorkBlock()), cipher->BlockSize());
    };
    const std::string workBefore = workBlock();
    cipher->Rewind();  // register equals the vector: nothing changes
    EXPECT_EQ(workBlock(), workBefore);

    std::string data = "xy";
    cipher->EncipherData(data.data(), data.data(), 2);
    // Taken before Rewind, which puts the register back to the vector and leaves its old value in
    // the work block.
    const std::string moved = Register(*cipher);
    cipher->Rewind();
    EXPECT_EQ(workBlock(), moved);
    EXPECT_EQ(Register(*cipher), InitVectorOf(*cipher));
}

TEST_P(CipherModes, CalculateRunKeepsTheMacAndOtherRunsStartFromTheVector) {
    auto cipher = Keyed(Class(), cmCBCMAC);
    std::string data = test::PatternBytes(100);
    cipher->ProcessBuffer(data.data(), 100, actCalculate);
    // A calculating run leaves the register at its end value, so the MAC has to be read before
    // another run or Rewind replaces it.
    const std::string mac = Register(*cipher);
    EXPECT_NE(mac, InitVectorOf(*cipher));

    auto direct = Keyed(Class(), cmCBCMAC);
    // The MAC run above left data unchanged, so both ciphers read the same 100 bytes.
    direct->EncipherData(data.data(), data.data(), 100);
    EXPECT_EQ(mac, Register(*direct));

    cipher->SetMode(cmOFB);
    std::string a = "text", b = "text";
    cipher->ProcessBuffer(a.data(), 4, actEncipher);  // rewinds first
    auto fresh = Keyed(Class(), cmOFB);
    fresh->EncipherData(b.data(), b.data(), 4);
    EXPECT_EQ(a, b);
}

TEST_P(CipherModes, OutputFeedbackFileInPlaceTwiceRestores) {
    test::TempDir dir;
    const std::string name = dir.Path("file");
    const std::string content = test::PatternBytes(10000);
    test::WriteFile(name, content);
    auto cipher = Keyed(Class(), cmOFB);
    cipher->ProcessFile(name, name, actEncipher);
    const std::string once = test::ReadFile(name);
    EXPECT_NE(once, content);
    std::string direct = content;
    cipher->EncipherData(direct.data(), direct.data(), 10000);  // the run rewound at its end
    // The file run must equal one call over the whole content, whatever pieces the file is read
    // in.
    EXPECT_EQ(once, direct);
    cipher->ProcessFile(name, name, actDecipher);
    EXPECT_EQ(test::ReadFile(name), content);
}

TEST_P(CipherModes, TextsEncipherToBase64AndBack) {
    auto cipher = Keyed(Class(), cmOFB);
    const std::string text(cipher->ProcessText("hello", actEncipher, fcDefault).view());
    // Output feedback adds no padding, so 5 bytes stay 5; base64 turns them into two groups of
    // four characters, the last one padded.
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(cipher->ProcessText(text, actDecipher, fcDefault), "hello");
    EXPECT_EQ(cipher->ProcessText("hello", actEncipher, fcDefault), text);  // every run starts at the vector
}

}  // namespace
}  // namespace norvane
